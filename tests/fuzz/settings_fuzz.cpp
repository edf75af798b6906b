// The user-settings file and the legacy XML settings file it migrates from.
// The first byte chooses which file the rest becomes; the store then reads
// a few keys of each type (each read first migrates the key out of the
// legacy file).

#include "FuzzSupport.h"

#include "platform/UserDefault.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    static const std::string root = [] {
        cc::HostPaths::setDataRoot(corvid::fuzz::scratchDir());
        return corvid::fuzz::scratchDir();
    }();
    if (size == 0)
        return 0;
    const std::string settings = cc::HostPaths::preferencesDirectory() + "UserDefault.settings";
    const std::string legacy = cc::HostPaths::cachesDirectory() + "UserDefault.xml";
    cc::UserDefault::destroyInstance();
    ::unlink(settings.c_str());
    ::unlink(legacy.c_str());
    ::unlink((settings + ".damaged").c_str());
    corvid::fuzz::writeFile((data[0] & 1) ? legacy : settings, data + 1, size - 1);

    cc::UserDefault* store = cc::UserDefault::getInstance();
    if (!store)
        std::abort();
    static const char* const keys[] = {"a", "b", "key", "level", "name", "score", "volume", ""};
    for (const char* key : keys) {
        store->getBoolForKey(key);
        store->getIntegerForKey(key);
        store->getFloatForKey(key);
        store->getDoubleForKey(key);
        store->getStringForKey(key);
        store->getDataForKey(key);
    }
    cc::UserDefault::destroyInstance();
    return 0;
}
