// config.json of the application shell, read from the writable folder as
// on a device; the screen-size list must stay within its reported count.
// The game's name read from it must become a safe folder name.

#include "FuzzSupport.h"

#include "app/ConfigParser.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    static const bool ready = [] {
        cc::HostPaths::setDataRoot(corvid::fuzz::scratchDir());
        return cc::FileUtils::getInstance() != nullptr;
    }();
    if (!ready)
        std::abort();
    cc::FileUtils* files = cc::FileUtils::getInstance();
    corvid::fuzz::writeFile(files->getWritablePath() + "config.json", data, size);
    files->purgeCachedEntries();

    cc::ConfigParser::purge();
    cc::ConfigParser* config = cc::ConfigParser::getInstance();
    for (int i = 0; i < config->getScreenSizeCount(); ++i)
        if (!config->getScreenSize(i))
            std::abort();
    if (config->getScreenSize(config->getScreenSizeCount()))
        std::abort();
    volatile size_t touched = config->getEntryFile().size() + config->getInitViewName().size();
    (void)touched;
    cc::ConfigParser::purge();

    std::string folder = cc::HostPaths::gameFolderName(cc::ConfigParser::readInitName(files->getWritablePath() + "config.json"));
    if (folder.empty() || folder.size() > 64 || folder[0] == '.' || folder.find('/') != std::string::npos ||
        folder.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
