// Reading one tree of 2 001 plain nodes (a root, 40 groups of 49 leaves;
// every node with a tag, position, scale, rotation and visibility), file
// read included; each iteration drops the tree again.
//
//   BM_LoadTree/0   builder .ccbi document (written by the test fixtures'
//                   Python writer), read with the default loaders
//   BM_LoadTree/1   the same tree as a FlatBuffers node file, through the
//                   node file loader

#include "NodeFileBenchData.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "builder/CCBReader.h"
#include "builder/NodeLoaderLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One root plus 40 groups of 1 + 49 nodes gives 1 + 40 * 50 = 2001. Both the script and the
// FlatBuffers writer take their sizes from here, so the two files keep the same shape.
constexpr int kGroups = 40;
constexpr int kLeaves = 49;

struct BuilderBenchFiles {
    std::string dir;
    std::string paths[2];

    BuilderBenchFiles()
    {
        char pattern[] = "/tmp/corvid-builder-bench-XXXXXX";
        dir = mkdtemp(pattern);
        paths[0] = dir + "/tree.ccbi";
        paths[1] = dir + "/tree.csb";
        const std::string fixtures = std::string(CORVID_SOURCE_DIR) + "/tests/fixtures/builder";
        // Python builds the children before the call that holds them, so numbering runs leaves
        // first: tags 1 to 49, then 50 for their group, and 2001 for the root. Node 250 sits at
        // (50, 2). The FlatBuffers tree numbers alike, except that its root is 0.
        const std::string script =
            "import sys; sys.path.insert(0, '" + fixtures + "')\n"
            "from ccbi import *\n"
            "i = 0\n"
            "def node(children=()):\n"
            "    global i\n"
            "    i += 1\n"
            "    return Node('CCNode', props=[Prop(T.INTEGER, 'tag', i), Prop(T.POSITION, 'position', (float(i % 100), float(i // 100), 0)),\n"
            "        Prop(T.SCALE_LOCK, 'scale', (1.5, 1.5, 0)), Prop(T.DEGREES, 'rotation', 30.0), Prop(T.CHECK, 'visible', True)],\n"
            "        children=children)\n"
            "groups = [node([node() for _ in range(" + std::to_string(kLeaves) + ")]) for _ in range(" +
            std::to_string(kGroups) + ")]\n"
            "Document(node(groups)).write('" + paths[0] + "')\n";
        const std::string scriptPath = dir + "/make.py";
        bench::writeBenchFile(scriptPath, script);
        if (std::system(("/usr/bin/python3 " + scriptPath).c_str()) != 0)
            std::abort();
        // The script has to go now, because the destructor removes just the two tree files and
        // rmdir fails on a folder that isn't empty.
        std::remove(scriptPath.c_str());
        bench::writeBenchFile(paths[1], flatBuffers());
    }
    ~BuilderBenchFiles()
    {
        for (const std::string& p : paths)
            std::remove(p.c_str());
        rmdir(dir.c_str());
    }

    static std::string flatBuffers()
    {
        // The node number goes unused: nodeFileFlatBuffers has already set tag and position from
        // it.
        return bench::nodeFileFlatBuffers(kGroups, kLeaves, [](flatbuffers::FlatBufferBuilder& b,
                                                              ccs::CommonOptionsValues& v, int) {
            v.name = b.CreateString("");
            v.scaleX = 1.5f;
            v.scaleY = 1.5f;
            v.rotationSkewX = 30.0f;
            v.rotationSkewY = 30.0f;
        });
    }
};

void BM_LoadTree(benchmark::State& state)
{
    // Built on the first call and shared by both arguments, so writing the files stays outside the
    // timed loop; the folder is removed at program exit.
    static BuilderBenchFiles files;
    const std::string& path = files.paths[state.range(0)];
    size_t nodes = 0;
    for (auto _ : state) {
        cc::Node* root = nullptr;
        if (state.range(0) == 0) {
            auto* reader = new ccb::CCBReader(ccb::NodeLoaderLibrary::getInstance());
            root = reader->readNodeGraphFromFile(path.c_str());
            reader->release();
        } else {
            root = ccs::CSLoader::createNode(path);
        }
        if (!root)
            std::abort();
        // Counts two levels below the root, and must do so before the pool is cleared, as nothing
        // here retains the tree.
        nodes = 1;
        for (cc::Node* group : root->getChildren())
            nodes += 1 + group->getChildrenCount();
        // Drops this iteration's tree within the timing; without it the trees would pile up from
        // one iteration to the next.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    if (nodes != 1 + kGroups * (1 + kLeaves))
        std::abort();
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_LoadTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
