/*
 * Names the SDK's configuration files and reads and writes property-list dictionaries. A read
 * checks the file's kind and size before loading it and sets *root only after a successful parse,
 * so a failed read leaves an empty value there.
 */
#include "sdk/QZConfigStore.h"

#include "sdk/QZSettings.h"

#include "base/Log.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "platform/PropertyList.h"

#include <cstdio>
#include <sys/stat.h>

namespace qz {

std::string QZConfigStore::configCachePath()
{
    std::string dir = cc::HostPaths::cachesDirectory();
    // Drops one trailing slash, so "/c/" and "/c" both lead to "/c/QZadconfig.plist".
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir + "/QZadconfig.plist";
}

std::string QZConfigStore::fallbackResourcePath()
{
    // No separator is added, so the bundle directory has to end in a slash.
    return cc::HostPaths::bundleDirectory() + "qzad_config.json";
}

bool QZConfigStore::readDictionary(const std::string& path, cc::Value* root)
{
    *root = cc::Value();
    struct stat st {};
    // Anything but a regular file is turned away before fopen, which could block on a named pipe.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Checked before the buffer is allocated; a file of exactly the limit is still read.
    if ((unsigned long long)st.st_size > QZSettings::replyLimit()) {
        cc::log("== cache file too large: %s", path.c_str());
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::string bytes((size_t)st.st_size, '\0');
    size_t got = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), f);
    std::fclose(f);
    // After a short read this cuts the unread zero bytes, so the parser sees only what came from
    // the file.
    bytes.resize(got);
    cc::Value parsed;
    if (!cc::PropertyList::parse(bytes.data(), bytes.size(), &parsed)
        || parsed.getType() != cc::Value::Type::MAP) {
        cc::log("== cache file unreadable: %s", path.c_str());
        return false;
    }
    *root = std::move(parsed);
    return true;
}

bool QZConfigStore::writeDictionary(const std::string& path, const std::string& key, const cc::Value& value)
{
    cc::ValueMap map;
    map[key] = value;
    std::string text;
    if (!cc::PropertyList::toXML(cc::Value(std::move(map)), &text)) {
        cc::log("== cache not written: %s", path.c_str());
        return false;
    }
    return cc::FileUtils::writeFileAtomically(path, text.data(), text.size(), 0600);
}

} // namespace qz
