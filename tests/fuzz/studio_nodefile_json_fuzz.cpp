// JSON node files on arbitrary bytes: whatever parses is built into a tree
// by the class loaders, within the loader's depth limit; nested files named
// by the input are read from the fixtures and the scratch folder.

#include "studio_nodefile_common.h"

#include "2d/Node.h"
#include "studio/reader/CSLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::nodefileFuzzSetUp();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ccs::CSLoader* loader = ccs::CSLoader::getInstance();
    if (cc::Node* node = loader->loadNodeWithContent(text)) {
        size_t count = 0;
        node->enumerateChildren("//.*", [&count](cc::Node*) { return ++count > 100000; });
    }
    // The same bytes as a file, which may name itself as a sub-graph.
    const std::string path = corvid::fuzz::scratchDir() + "/in.json";
    corvid::fuzz::writeFile(path, data, size);
    ccs::CSLoader::createNode(path);
    corvid::fuzz::nodefileFuzzTearDown();
    return 0;
}
