#pragma once
// Whole data files for the scripts: a file that starts with the script
// cipher's signature (while script deciphering is on) is deciphered with
// the script key; any other file is returned as it is.

#include <string>

namespace cc {

class HelperFunc {
public:
    // The file's bytes (deciphered when signed), resolved against the
    // search paths; false for a missing or empty file, a body the cipher
    // rejects, or no Lua stack.
    static bool getFileData(const std::string& fileName, const char* mode, std::string* out);
    // The same as a new malloc'd buffer (freed by the caller) and its size,
    // or null.
    static unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size);
};

} // namespace cc
