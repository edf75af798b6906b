#pragma once
// The SDK's cache files: property-list dictionaries in the host's Caches
// folder, read through the typed reader's rules (a root that is not a
// dictionary reads as no file) and replaced atomically (temporary file and
// rename) with mode 0600.

#include "base/Value.h"

#include <string>

namespace qz {

class QZConfigStore {
public:
    // The ad configuration's cache: Caches + "QZadconfig.plist".
    static std::string configCachePath();
    // The fallback configuration: the bundle's "qzad_config.json".
    static std::string fallbackResourcePath();

    // Reads a cache file into *root (a MAP). False, with a log line for a
    // damaged file, when it is missing, larger than the reply limit, not a
    // property list or not a dictionary.
    static bool readDictionary(const std::string& path, cc::Value* root);

    // Replaces the file with the dictionary { key: value }. False (and a log
    // line) when the value cannot be written or the file cannot be replaced;
    // the old file is then untouched.
    static bool writeDictionary(const std::string& path, const std::string& key, const cc::Value& value);
};

} // namespace qz
