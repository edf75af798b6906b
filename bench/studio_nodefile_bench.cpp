// Loading one node file of 1 000 plain nodes (a root, 37 groups of 26
// leaves, every node with a name, position, scale, colour, opacity and tag)
// through the node file loader, file read included; each iteration drops
// the tree again.
//
//   BM_LoadNodeFile/0   FlatBuffers (checked whole before it is read)
//   BM_LoadNodeFile/1   JSON
//
// and a UI file of 1 000 widgets (a panel, 37 panels of 26 widgets, each
// with a name, tag, action tag, position, size, scale and opacity) through
// the GUI reader:
//
//   BM_LoadUiFile/0     UI JSON
//   BM_LoadUiFile/1     compact binary JSON (written from the same JSON by
//                       the compact writer of the test fixtures)

#include "NodeFileBenchData.h"

#include "studio/reader/WidgetReader.h"
#include "studio/GUIReader.h"
#include "ui/Widget.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "platform/FileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::kGroups;
using bench::kLeaves;
using bench::NodeFileBenchFiles;

struct UiBenchFiles {
    std::string dir;
    std::string paths[2];

    UiBenchFiles()
    {
        char pattern[] = "/tmp/corvid-ui-bench-XXXXXX";
        dir = mkdtemp(pattern);
        paths[0] = dir + "/tree.json";
        paths[1] = dir + "/tree.csb";
        bench::writeBenchFile(paths[0], json());
        const std::string fixtures = std::string(CORVID_SOURCE_DIR) + "/tests/fixtures/studio";
        const std::string command = "/usr/bin/python3 -c \"import sys, json; sys.path.insert(0, '" + fixtures +
                                    "'); import compact_json as cj; open('" + paths[1] +
                                    "', 'wb').write(cj.dumps(json.load(open('" + paths[0] + "'))))\"";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    ~UiBenchFiles()
    {
        for (const std::string& p : paths)
            std::remove(p.c_str());
        rmdir(dir.c_str());
    }

    static std::string widget(const char* classname, int index, const std::string& children)
    {
        const std::string i = std::to_string(index);
        return std::string("{\"classname\": \"") + classname + "\", \"options\": {\"name\": \"w" + i +
               "\", \"tag\": " + i + ", \"actiontag\": " + i + ", \"x\": " + std::to_string(index % 97) +
               ", \"y\": " + std::to_string(index % 89) + ", \"width\": 20, \"height\": 10, \"scaleX\": 1.5, "
               "\"opacity\": 200, \"visible\": true}, \"children\": [" + children + "]}";
    }
    static std::string json()
    {
        int index = 0;
        std::string groups;
        for (int g = 0; g < kGroups; ++g) {
            std::string leaves;
            for (int l = 0; l < kLeaves; ++l)
                leaves += (l ? ", " : "") + widget("Widget", ++index, "");
            groups += (g ? ", " : "") + widget("Panel", ++index, leaves);
        }
        return "{\"version\": \"1.6.0.0\", \"designWidth\": 960, \"designHeight\": 640, \"widgetTree\": " +
               widget("Panel", 0, groups) + "}";
    }
};

void BM_LoadUiFile(benchmark::State& state)
{
    static UiBenchFiles files;
    const std::string& path = files.paths[state.range(0)];
    size_t widgets = 0;
    for (auto _ : state) {
        ccs::GUIReader* reader = ccs::GUIReader::getInstance();
        cc::ui::Widget* root = state.range(0) == 0 ? reader->widgetFromJsonFile(path.c_str())
                                                   : reader->widgetFromBinaryFile(path.c_str());
        if (!root)
            std::abort();
        widgets = 1;
        for (cc::Node* group : root->getChildren())
            widgets += 1 + group->getChildrenCount();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    if (widgets != 1 + kGroups * (1 + kLeaves))
        std::abort();
    state.counters["widgets"] = double(widgets);
}
BENCHMARK(BM_LoadUiFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadNodeFile(benchmark::State& state)
{
    static NodeFileBenchFiles files;
    const std::string& path = files.paths[state.range(0)];
    size_t nodes = 0;
    for (auto _ : state) {
        cc::Node* root = ccs::CSLoader::createNode(path);
        if (!root)
            std::abort();
        nodes = 1;
        for (cc::Node* group : root->getChildren())
            nodes += 1 + group->getChildrenCount();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    if (nodes != 1 + kGroups * (1 + kLeaves))
        std::abort();
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_LoadNodeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
