#include <cstdio>
#include <cstring>

// Writes every argument after the program's name to standard output, each followed by a NUL byte,
// which no argument can hold.
int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
