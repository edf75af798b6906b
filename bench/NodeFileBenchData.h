#pragma once
// One node file of 1 000 plain nodes (a root, 37 groups of 26 leaves, every
// node with a name, position, scale, colour, opacity and tag), written as
// FlatBuffers and as JSON into a scratch folder that lives as long as the
// object.

#include "BenchFiles.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/CSLoader.h"
#include "studio/reader/WidgetReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

constexpr int kGroups = 37;
constexpr int kLeaves = 26;

// A FlatBuffers node file of plain nodes: a root holding `groups` groups of
// `leaves` leaves, numbered leaves first, each group after its leaves, the
// root 0. Every node has its number as tag and (number % 100, number / 100)
// as position; `fill(builder, options, number)` sets the rest.
template <class Fill>
std::string nodeFileFlatBuffers(int groups, int leaves, Fill&& fill)
{
    flatbuffers::FlatBufferBuilder b(1 << 16);
    auto node = [&](int index, const std::vector<flatbuffers::Offset<ccs::fb::NodeTree>>& kids) {
        ccs::CommonOptionsValues v;
        v.tag = index;
        v.positionX = float(index % 100);
        v.positionY = float(index / 100);
        fill(b, v, index);
        const auto options = ccs::buildCommonOptions(b, v);
        const auto holder = ccs::fb::CreateOptionsHolder(b, flatbuffers::Offset<ccs::fb::OptionsData>(options.o));
        return ccs::fb::CreateNodeTree(b, b.CreateString("Node"), b.CreateVector(kids), holder, b.CreateString(""));
    };
    int index = 0;
    std::vector<flatbuffers::Offset<ccs::fb::NodeTree>> groupNodes;
    for (int g = 0; g < groups; ++g) {
        std::vector<flatbuffers::Offset<ccs::fb::NodeTree>> leafNodes;
        for (int l = 0; l < leaves; ++l)
            leafNodes.push_back(node(++index, {}));
        groupNodes.push_back(node(++index, leafNodes));
    }
    const auto root = node(0, groupNodes);
    b.Finish(ccs::fb::CreateNodeFileRoot(b, b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>()),
                                         b.CreateVector(std::vector<flatbuffers::Offset<flatbuffers::String>>()), root));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

// paths[0] the FlatBuffers file, paths[1] the JSON file.
struct NodeFileBenchFiles {
    std::string dir;
    std::string paths[2];

    NodeFileBenchFiles()
    {
        char pattern[] = "/tmp/corvid-nodefile-bench-XXXXXX";
        dir = mkdtemp(pattern);
        paths[0] = dir + "/tree.csb";
        paths[1] = dir + "/tree.json";
        writeBenchFile(paths[0], flatBuffers());
        writeBenchFile(paths[1], json());
    }
    ~NodeFileBenchFiles()
    {
        for (const std::string& p : paths)
            std::remove(p.c_str());
        rmdir(dir.c_str());
    }

    static std::string flatBuffers()
    {
        return nodeFileFlatBuffers(kGroups, kLeaves, [](flatbuffers::FlatBufferBuilder& b, ccs::CommonOptionsValues& v,
                                                        int index) {
            v.name = b.CreateString("n" + std::to_string(index));
            v.scaleX = 1.5f;
            v.colorR = 200;
            v.alpha = 180;
        });
    }

    static std::string jsonNode(int index, const std::string& children)
    {
        return "{\"classname\": \"Node\", \"options\": {\"name\": \"n" + std::to_string(index) +
               "\", \"tag\": " + std::to_string(index) + ", \"x\": " + std::to_string(index % 100) +
               ", \"y\": " + std::to_string(index / 100) +
               ", \"scaleX\": 1.5, \"colorR\": 200, \"opacity\": 180, \"visible\": true}, \"children\": [" +
               children + "]}";
    }

    static std::string json()
    {
        int index = 0;
        std::string groups;
        for (int g = 0; g < kGroups; ++g) {
            std::string leaves;
            for (int l = 0; l < kLeaves; ++l)
                leaves += (l ? ", " : "") + jsonNode(++index, "");
            groups += (g ? ", " : "") + jsonNode(++index, leaves);
        }
        return "{\"engineVersion\": \"3.x\", \"nodeTree\": " + jsonNode(0, groups) + "}";
    }
};

} // namespace bench
