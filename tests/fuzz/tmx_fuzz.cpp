// TMX maps on arbitrary bytes, read from text and as a file that may name
// itself as an external tileset: a refused map gives no record; an accepted
// one holds width x height ids for every layer, which are all read, and
// every object group and tile rectangle is walked. One record is also
// initialised twice, with the text before the first NUL byte and then with
// the text after it (the whole text twice when it holds none), so that the
// second parse starts wherever the first one stopped or was refused.

#include "FuzzSupport.h"

#include "2d/tilemaps/TMXXMLParser.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"

#include <cstdlib>
#include <string>

namespace {

void tmxFuzzWalk(cc::TMXMapInfo* info)
{
    if (!info)
        return;
    uint64_t sum = 0;
    for (cc::TMXLayerInfo* layer : info->getLayers()) {
        const ssize_t cells = layer->cellCount();
        if (cells > 0 && !layer->_tiles)
            std::abort();
        for (ssize_t i = 0; i < cells; ++i) {
            sum += layer->_tiles[i];
            for (cc::TMXTilesetInfo* tileset : info->getTilesets())
                sum += tileset->getRectForGID(layer->_tiles[i]).origin.x > 0.0f ? 1 : 0;
        }
    }
    for (cc::TMXObjectGroup* group : info->getObjectGroups())
        sum += group->getObjects().size() + group->getObject("a").size();
    if (sum == 0xFFFFFFFFFFFFFFFFull)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    const std::string& dir = corvid::fuzz::scratchDir();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        tmxFuzzWalk(cc::TMXMapInfo::createWithXML(text, dir));
        // The same bytes as a map file and as the tileset "in.tsx" it may name.
        corvid::fuzz::writeFile(dir + "/in.tsx", data, size);
        corvid::fuzz::writeFile(dir + "/in.tmx", data, size);
        cc::FileUtils::getInstance()->purgeCachedEntries();
        tmxFuzzWalk(cc::TMXMapInfo::create(dir + "/in.tmx"));

        const size_t nul = text.find('\0');
        const std::string first = nul == std::string::npos ? text : text.substr(0, nul);
        const std::string second = nul == std::string::npos ? text : text.substr(nul + 1);
        auto* reused = new cc::TMXMapInfo();
        const bool firstOk = reused->initWithXML(first, dir);
        if (firstOk)
            tmxFuzzWalk(reused);
        if (reused->initWithXML(second, dir))
            tmxFuzzWalk(reused);
        reused->release();
    }
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
