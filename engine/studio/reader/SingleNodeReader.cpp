/*
 * Writes and applies a node table that holds nothing but the common node options, and makes a
 * plain cc::Node from it. The work in both directions is done by NodeReader; the code here wraps
 * its result in a table of its own type and unwraps it again.
 */
#include "studio/reader/SingleNodeReader.h"

#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/NodeReader.h"

#include "2d/Node.h"

namespace ccs {

SingleNodeReader::SingleNodeReader() = default;
SingleNodeReader::~SingleNodeReader() = default;

SingleNodeReader* SingleNodeReader::getInstance()
{
    static SingleNodeReader* instance = new SingleNodeReader();
    return instance;
}

cc::Ref* SingleNodeReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    // Built before the options builder below starts its table, since FlatBuffers tables cannot be
    // built nested.
    auto common = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    fb::SingleNodeReaderOptionsBuilder options(*builder);
    options.add_commonOptions(flatbuffers::Offset<fb::CommonOptions>(common.o));
    return flatbuffers::Offset<flatbuffers::Table>(options.Finish().o);
}

void SingleNodeReader::setPropsWithFlatBuffers(cc::Node* node, const flatbuffers::Table* nodeOptions)
{
    auto* options = reinterpret_cast<const fb::SingleNodeReaderOptions*>(nodeOptions);
    // Without a table, NodeReader is still called, with null options.
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(options ? options->commonOptions() : nullptr));
}

cc::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    cc::Node* node = cc::Node::create();
    // A failed create skips the setter and returns null.
    if (node)
        setPropsWithFlatBuffers(node, nodeOptions);
    return node;
}

bool SingleNodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                                    const flatbuffers::Table* nodeOptions)
{
    return verifier.VerifyTable(reinterpret_cast<const fb::SingleNodeReaderOptions*>(nodeOptions));
}

} // namespace ccs
