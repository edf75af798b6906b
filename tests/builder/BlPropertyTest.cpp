// The base loader: properties every node has, custom properties, base values
// of animated properties, platform bytes, callbacks of script-controlled
// documents, extra properties of nested documents and unknown types.

#include "BlTestSupport.h"

#include "2d/Animation.h"
#include "builder/CCBAnimationManager.h"
#include "builder/CCBMemberVariableAssigner.h"
#include "builder/NodeLoader.h"
#include "platform/DeprecatedString.h"
#include "ui/extension/ScrollView.h"

using ccb::CCBReader;
using ccb::NodeLoader;
using ccb::NodeLoaderLibrary;

namespace corvid::test {

namespace {

// A node that takes every custom property the reader hands it.
class BlProbeNode : public cc::Node, public ccb::CCBMemberVariableAssigner {
public:
    static BlProbeNode* create() { return cc::createWith<BlProbeNode>([](BlProbeNode* n) { return n->init(); }); }
    bool assignMemberVariable(cc::Ref*, const char*, cc::Node*) override { return false; }
    bool assignCustomProperty(cc::Ref* target, const char* name, const cc::Value& value) override
    {
        EXPECT_EQ(target, this);
        custom[name] = value;
        return true;
    }
    cc::ValueMap custom;
};

class BlProbeLoader : public NodeLoader {
public:
    static BlProbeLoader* create() { return ccb::createNodeLoader<BlProbeLoader>(); }

protected:
    cc::Node* createNode(cc::Node*, CCBReader*) override { return BlProbeNode::create(); }
};

// Makes plain nodes that carry a user object other than a name list.
class BlTaggedLoader : public NodeLoader {
public:
    static BlTaggedLoader* create() { return ccb::createNodeLoader<BlTaggedLoader>(); }

protected:
    cc::Node* createNode(cc::Node*, CCBReader*) override
    {
        cc::Node* node = cc::Node::create();
        node->setUserObject(cc::__String::create("anchorPoint"));
        return node;
    }
};

NodeLoaderLibrary* blLibraryWith(const char* className, NodeLoader* loader)
{
    NodeLoaderLibrary* library = NodeLoaderLibrary::create();
    library->registerNodeLoader(className, loader);
    library->registerDefaultNodeLoaders();
    return library;
}

} // namespace

TEST_F(BlTest, BaseLoaderAppliesCommonPropertiesAndCollectsCustomOnes)
{
    CCBReader::setResolutionScale(2.0f);
    NodeLoaderLibrary* library = keep(blLibraryWith("CCNode", BlProbeLoader::create()));
    LogCapture log;
    auto* root = dynamic_cast<BlProbeNode*>(read("node_props.ccbi", nullptr, newReader(library)));
    ASSERT_NE(root, nullptr);

    EXPECT_EQ(root->getPosition(), cc::Vec2(10, 30));
    EXPECT_EQ(pair(root->getContentSize()), cc::Vec2(60, 40));
    EXPECT_EQ(root->getAnchorPoint(), cc::Vec2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(root->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(root->getScaleY(), 3.0f);
    EXPECT_FLOAT_EQ(root->getRotationSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(root->getRotationSkewY(), 20.0f);
    EXPECT_FLOAT_EQ(root->getSkewX(), 5.0f);
    EXPECT_FLOAT_EQ(root->getSkewY(), 6.0f);
    EXPECT_EQ(root->getTag(), 42);
    EXPECT_FALSE(root->isVisible());
    EXPECT_TRUE(root->isIgnoreAnchorPointForPosition());

    // Custom properties: the last of a name wins; each keeps its value type;
    // a record for other platforms is read but not applied.
    const cc::ValueMap& custom = root->custom;
    ASSERT_EQ(custom.count("hp"), 1u);
    EXPECT_EQ(custom.at("hp").getType(), cc::Value::Type::INTEGER);
    EXPECT_EQ(custom.at("hp").asInt(), 9);
    EXPECT_EQ(custom.at("speed").getType(), cc::Value::Type::FLOAT);
    EXPECT_FLOAT_EQ(custom.at("speed").asFloat(), 2.5f);
    EXPECT_EQ(custom.at("boss").getType(), cc::Value::Type::BOOLEAN);
    EXPECT_TRUE(custom.at("boss").asBool());
    EXPECT_EQ(custom.at("title").asString(), "knight");
    EXPECT_EQ(custom.at("touchOnly").asInt(), 1);
    EXPECT_EQ(custom.count("desktopOnly"), 0u);
    EXPECT_EQ(custom.count("tag"), 0u);
    EXPECT_EQ(custom.size(), 5u);

    // Names the base loader does not know, except where custom properties
    // take them.
    for (const char* name : {"weird", "opacity", "color", "lock", "frames"})
        EXPECT_TRUE(log.contains(std::string("Unexpected property: '") + name + "'!")) << name;
    for (const char* name : {"hp", "speed", "title", "desktopOnly", "offset", "tag"})
        EXPECT_FALSE(log.contains(std::string("Unexpected property: '") + name + "'!")) << name;
    // The animation record was still read and loaded.
    EXPECT_NE(cc::AnimationCache::getInstance()->getAnimation("jump"), nullptr);

    // Base values of the animated properties, in the shapes the manager uses.
    auto* manager = dynamic_cast<ccb::CCBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    const cc::Value& position = manager->getBaseValue(root, "position");
    ASSERT_EQ(position.getType(), cc::Value::Type::VECTOR);
    ASSERT_EQ(position.asValueVector().size(), 3u);
    EXPECT_FLOAT_EQ(position.asValueVector()[0].asFloat(), 10.0f);
    EXPECT_FLOAT_EQ(position.asValueVector()[1].asFloat(), 20.0f);
    EXPECT_EQ(position.asValueVector()[2].asInt(), 1);
    const cc::Value& scale = manager->getBaseValue(root, "scale");
    ASSERT_EQ(scale.asValueVector().size(), 3u);
    EXPECT_FLOAT_EQ(scale.asValueVector()[0].asFloat(), 1.5f); // not multiplied
    EXPECT_FLOAT_EQ(scale.asValueVector()[1].asFloat(), 1.5f);
    EXPECT_EQ(scale.asValueVector()[2].asInt(), 1);
    EXPECT_FLOAT_EQ(manager->getBaseValue(root, "rotation").asFloat(), 30.0f);
    EXPECT_EQ(manager->getBaseValue(root, "visible").getType(), cc::Value::Type::BOOLEAN);
    EXPECT_FALSE(manager->getBaseValue(root, "visible").asBool());
    EXPECT_EQ(manager->getBaseValue(root, "opacity").getType(), cc::Value::Type::BYTE);
    EXPECT_EQ(manager->getBaseValue(root, "opacity").asByte(), 128);
    const cc::ValueMap& color = manager->getBaseValue(root, "color").asValueMap();
    EXPECT_EQ(color.at("r").asByte(), 1);
    EXPECT_EQ(color.at("g").asByte(), 2);
    EXPECT_EQ(color.at("b").asByte(), 3);
    // Not animated: no base value.
    EXPECT_TRUE(manager->getBaseValue(root, "rotationX").isNull());

    // A position for other platforms still moves the node as it is read.
    ASSERT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(childAt(root, 0)->getPosition(), cc::Vec2(3, 4));
}

TEST_F(BlTest, ScriptControlledCallbacksAreRecordedByTarget)
{
    CCBReader* reader = newReader();
    cc::Node* root = read("script.ccbi", nullptr, reader);
    ASSERT_NE(root, nullptr);
    auto* manager = reader->getAnimationManager();
    cc::Node* menu = childAt(root, 0);
    cc::Node* button = childAt(root, 1);

    ASSERT_EQ(manager->getDocumentCallbackNames().size(), 2u);
    EXPECT_EQ(manager->getDocumentCallbackNames()[0].asString(), "onDoc");
    EXPECT_EQ(manager->getDocumentCallbackNames()[1].asString(), "onDocPress");
    ASSERT_EQ(manager->getDocumentCallbackNodes().size(), 2u);
    EXPECT_EQ(manager->getDocumentCallbackNodes().at(0), childAt(menu, 0));
    EXPECT_EQ(manager->getDocumentCallbackNodes().at(1), button);
    ASSERT_EQ(manager->getDocumentCallbackControlEvents().size(), 2u);
    EXPECT_EQ(manager->getDocumentCallbackControlEvents()[0].asInt(), 1);
    EXPECT_EQ(manager->getDocumentCallbackControlEvents()[1].asInt(), 33);

    const cc::ValueVector ownerNames = reader->getOwnerCallbackNames();
    ASSERT_EQ(ownerNames.size(), 2u);
    EXPECT_EQ(ownerNames[0].asString(), "onOwner");
    EXPECT_EQ(ownerNames[1].asString(), "onOwnerPress");
    ASSERT_EQ(reader->getOwnerCallbackNodes().size(), 2u);
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(0), childAt(menu, 1));
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(1), button);
    ASSERT_EQ(reader->getOwnerCallbackControlEvents().size(), 2u);
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[0].asInt(), 1);
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[1].asInt(), 64);
}

TEST_F(BlTest, PlaceholderExtraPropertiesReachOnlyExposedNames)
{
    LogCapture log;
    cc::Node* root = read("nested_outer.ccbi");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 4u);

    // nested_inner exposes "anchorPoint": the placeholder's value wins; its
    // "skew" is not exposed and is neither applied nor reported.
    cc::Node* exposed = childAt(root, 0);
    EXPECT_EQ(pair(exposed->getContentSize()), cc::Vec2(20, 10));
    EXPECT_EQ(exposed->getAnchorPoint(), cc::Vec2(1, 1));
    EXPECT_FLOAT_EQ(exposed->getSkewX(), 0.0f);
    // nested_plain exposes nothing.
    cc::Node* unexposed = childAt(root, 1);
    EXPECT_EQ(pair(unexposed->getContentSize()), cc::Vec2(20, 10));
    EXPECT_EQ(unexposed->getAnchorPoint(), cc::Vec2::ZERO);
    EXPECT_FALSE(log.contains("Unexpected property"));

    // Scroll views: the nested root is the container; a direction outside
    // the set keeps the current one; a missing nested file sets nothing.
    auto* scroll = dynamic_cast<cc::extension::ScrollView*>(childAt(root, 2));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(pair(scroll->getViewSize()), cc::Vec2(50, 40));
    ASSERT_NE(scroll->getContainer(), nullptr);
    EXPECT_EQ(pair(scroll->getContainer()->getContentSize()), cc::Vec2(20, 10));
    EXPECT_FALSE(scroll->isClippingToBounds());
    EXPECT_TRUE(scroll->isBounceable());
    EXPECT_FLOAT_EQ(scroll->getScale(), 2.0f);
    EXPECT_EQ(scroll->getDirection(), cc::extension::ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(log.contains("direction 9"));
    auto* noContainer = dynamic_cast<cc::extension::ScrollView*>(childAt(root, 3));
    ASSERT_NE(noContainer, nullptr);
    ASSERT_NE(noContainer->getContainer(), nullptr);
    EXPECT_EQ(noContainer->getContainer()->getParent(), noContainer);
}

TEST_F(BlTest, NestedRootUserObjectCountsOnlyWhenItIsANameList)
{
    // Every plain node of these documents carries a text as user object.
    NodeLoaderLibrary* library = keep(blLibraryWith("CCNode", BlTaggedLoader::create()));
    cc::Node* root = read("nested_outer.ccbi", nullptr, newReader(library));
    ASSERT_NE(root, nullptr);
    // The exposing document replaced the text by its list of names.
    EXPECT_EQ(childAt(root, 0)->getAnchorPoint(), cc::Vec2(1, 1));
    // The other one still holds the text "anchorPoint", which is no list.
    EXPECT_EQ(childAt(root, 1)->getAnchorPoint(), cc::Vec2::ZERO);
}

TEST_F(BlTest, PropertyTypeAbove27GivesNoDocument)
{
    LogCapture log;
    EXPECT_EQ(read("bad_type.ccbi"), nullptr);
    EXPECT_TRUE(log.contains("Unexpected property type: '28'!"));
}

} // namespace corvid::test
