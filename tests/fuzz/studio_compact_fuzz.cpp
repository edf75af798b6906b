// Compact binary JSON: whatever binds must walk from the root to every
// record by the readers' idiom without leaving the document, within the
// loader's depth limit, and every text must end inside the data area.

#include "FuzzSupport.h"

#include "studio/CompactLoader.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

size_t compactFuzzWalk(ccs::CompactLoader& loader, const ccs::stExpCompactNode* node, int depth)
{
    if (depth > ccs::CompactLoader::kMaxDepth)
        std::abort();
    const char* area = loader.getDataArea();
    const size_t areaSize = loader.getHeader()->dataSize;
    for (const char* text : {node->getValue(&loader), node->getName(&loader), node->getValue(&loader)}) {
        // Texts lie in the data area (or are the loader's own empty text).
        if (text[0] && (text < area || text + std::strlen(text) >= area + areaSize))
            std::abort();
    }
    const int type = node->getType(&loader);
    if (type < 0 || type > 6)
        std::abort();
    const int count = node->getChildCount();
    const ccs::stExpCompactNode* children = node->getChildren(&loader);
    if (count > 0 && !children)
        std::abort();
    size_t records = 1;
    for (int i = 0; i < count; ++i)
        records += compactFuzzWalk(loader, children + i, depth + 1);
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    // The loader writes cleared texts into a raw document: a private copy.
    std::vector<char> buffer(data, data + size);
    ccs::CompactLoader loader;
    if (!loader.bindBuffer(buffer.empty() ? nullptr : buffer.data(), buffer.size()))
        return 0;
    const size_t records = compactFuzzWalk(loader, loader.getRootNode(), 1);
    // A tree visits each record of the node area at most once.
    if (records > loader.getHeader()->dataSize / sizeof(ccs::stExpCompactNode))
        std::abort();
    return 0;
}
