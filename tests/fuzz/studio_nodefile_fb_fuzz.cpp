// FlatBuffers node files on arbitrary bytes: the whole-file check, the tree
// the loader builds from what passes it, and the file's action section. A
// file that fails the check gives no node; what passes is read without any
// read outside the buffer.

#include "studio_nodefile_common.h"

#include "2d/Node.h"
#include "studio/reader/CSLoader.h"
#include "studio/timeline/ActionTimeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::nodefileFuzzSetUp();
    const bool verified = ccs::CSLoader::verifyNodeFile(data, size);
    const std::string path = corvid::fuzz::scratchDir() + "/in.csb";
    corvid::fuzz::writeFile(path, data, size);

    cc::Node* node = ccs::CSLoader::createNode(path);
    if (node && !verified)
        std::abort();
    if (node) {
        // Walk what was built.
        size_t count = 0;
        node->enumerateChildren("//.*", [&count](cc::Node*) { return ++count > 100000; });
    }
    if (ccs::timeline::ActionTimeline* action = ccs::CSLoader::createTimeline(path)) {
        if (node) {
            node->runAction(action);
            action->gotoFrameAndPlay(0);
            action->step(1.0f / 60);
        }
    }
    corvid::fuzz::nodefileFuzzTearDown();
    return 0;
}
