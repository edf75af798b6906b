/*
 * Converts an XML node element into a common options table and applies such a table to a cc::Node.
 * The table is itself the CommonOptions, with no wrapper around it, so other readers can pass
 * their nested common options straight to setPropsWithFlatBuffers. Several values are applied only
 * when they differ from a fixed number, so applying a table does not reset a node that was changed
 * before.
 */
#include "studio/reader/NodeReader.h"

#include "2d/Node.h"
#include "studio/NodeFileSchema_generated.h"
#include "studio/reader/WidgetReader.h"
#include "studio/timeline/ActionTimeline.h"

using namespace cc;

namespace ccs {

NodeReader::NodeReader() = default;
NodeReader::~NodeReader() = default;

NodeReader* NodeReader::getInstance()
{
    static NodeReader* instance = new NodeReader();
    return instance;
}

Ref* NodeReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsWithFlatBuffers(const tinyxml2::XMLElement* objectData,
                                                                                  flatbuffers::FlatBufferBuilder* builder)
{
    CommonOptionsValues values;
    readCommonOptionsXml(objectData, *builder, false, values);
    return flatbuffers::Offset<flatbuffers::Table>(buildCommonOptions(*builder, values).o);
}

void NodeReader::setPropsWithFlatBuffers(Node* node, const flatbuffers::Table* table)
{
    const auto* options = reinterpret_cast<const fb::CommonOptions*>(table);
    if (!node || !options)
        return;

    // An absent name clears the node's name instead of keeping it.
    node->setName(options->name() ? options->name()->str() : std::string());
    // An absent struct keeps the node's own value.
    if (const fb::FloatPair* position = options->position())
        node->setPosition(Vec2(position->x(), position->y()));
    if (const fb::FloatPair* scale = options->scale()) {
        // Each axis is tested by itself: a scale of (1, 2) sets Y to 2 and leaves X as it is.
        if (scale->x() != 1.0f)
            node->setScaleX(scale->x());
        if (scale->y() != 1.0f)
            node->setScaleY(scale->y());
    }
    if (const fb::FloatPair* skew = options->rotationSkew()) {
        // A skew of 0 likewise leaves that axis untouched.
        if (skew->x() != 0.0f)
            node->setRotationSkewX(skew->x());
        if (skew->y() != 0.0f)
            node->setRotationSkewY(skew->y());
    }
    if (const fb::FloatPair* anchor = options->anchorPoint()) {
        if (anchor->x() != 0.5f || anchor->y() != 0.5f)
            node->setAnchorPoint(Vec2(anchor->x(), anchor->y()));
    }
    if (options->zOrder() != 0)
        node->setLocalZOrder(options->zOrder());
    // This can hide a node but does not show one that is already hidden.
    if (!options->visible())
        node->setVisible(false);
    if (const fb::FloatPair* size = options->size())
        node->setContentSize(Size(size->x(), size->y()));
    if (options->alpha() != 255)
        node->setOpacity(options->alpha());
    if (const fb::ColorQuad* color = options->color())
        node->setColor(Color3B(color->r(), color->g(), color->b()));
    node->setTag(options->tag());
    // The action tag travels in the node's user object, which replaces any object set there
    // earlier.
    node->setUserObject(timeline::ActionTimelineData::create(options->actionTag()));
    // Colour and opacity set on this node now also affect its children.
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
}

Node* NodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options)
{
    Node* node = Node::create();
    if (node)
        setPropsWithFlatBuffers(node, options);
    return node;
}

bool NodeReader::verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options)
{
    // Checks against CommonOptions, the type the setter reads; null passes.
    return verifier.VerifyTable(reinterpret_cast<const fb::CommonOptions*>(options));
}

} // namespace ccs
