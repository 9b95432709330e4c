// A shared library that is not libserialport: it offers none of its functions.
int unrelatedLibraryAnswer() {
    return 42;
}
