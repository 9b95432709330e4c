#pragma once

namespace pemora {

// The work directory lies in the temporary directory, which every user can write to (or, where
// that forbids running programs, in the user's cache directory), and the program runs avrdude
// from it. So before anything is staged or decrypted there, this makes sure
// that the work directory and its "avrdude" folder exist (created with mode 0700), are real
// directories rather than symbolic links, belong to the current user, and are closed to everyone
// else (a looser mode of our own is tightened to 0700). Throws an Error naming the path otherwise.
void securePrivateWorkDirectory();

} // namespace pemora
