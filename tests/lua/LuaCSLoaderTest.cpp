// cc.CSLoader from Lua: the class as registered, its texts, the shared
// loader across destroyInstance, a loader made by `new`, and a JSON node
// file with its timeline stepping the nodes where numpy's reading of the
// timelines puts them.

#include "lua/LuaTestSupport.h"

#include "2d/actions/ActionManager.h"
#include "base/RapidJson.h"
#include "platform/FileUtils.h"
#include "studio/reader/CSLoader.h"
#include "studio/timeline/ActionTimeline.h"
#include "studio/timeline/Frame.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::fixture;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kStaticCount;

// Runs short Lua snippets against the cc.CSLoader binding and compares what they return, or the
// text of the error they raise, with expected strings. Lua globals such as l, n, root and tl carry
// objects from one snippet to the next, so the statements of a test depend on their order. The
// first fixture serves the tests that need no node file; the second adds search paths for those
// that load onetree.json. Both destroy the shared loader before and after a test, so a JSON path
// or flag set on it does not reach the next one.
class LuaCSLoaderTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::lua_module_register(L);
        cc::CSLoader::destroyInstance();
    }
    void TearDown() override
    {
        // Comes before the base tear down because destroying the loader also reaches into Lua,
        // where values that hold it turn null.
        cc::CSLoader::destroyInstance();
        LuaTest::TearDown();
    }
};

// The outer single quotes belong to the text: it is a Lua string literal, ready to be pasted
// between the parentheses of a call. The three numbers differ, so a mixed-up field shows.
const char* const kLuaCSLoaderSimpleNode =
    "'{\"nodeTree\":{\"classname\":\"Node\",\"options\":{\"x\":7,\"y\":9,\"tag\":3}}}'";

} // namespace

TEST_F(LuaCSLoaderTest, ClassAndItsFunctions)
{
    // The names form one string split over several literals; each piece but the last must end in a
    // space, or two names would run together.
    EXPECT_TRUE(classIs("cc.CSLoader", "tolua_commonclass",
                        ".collector new setJsonPath createNodeFromJson createNodeWithFlatBuffersFile loadNodeWithFile "
                        "bindCallback purge init loadNodeWithContent isRecordJsonPath getJsonPath setRecordJsonPath "
                        "createNodeWithFlatBuffersForSimulator destroyInstance createNode getInstance createTimeline"));
    EXPECT_EQ(eval("tolua.type(cc.CSLoader:getInstance())"), "cc.CSLoader");
    EXPECT_EQ(eval("tolua.type(cc.CSLoader:new())"), "cc.CSLoader");
}

TEST_F(LuaCSLoaderTest, ErrorTexts)
{
    // Both globals serve the rows below: l is the receiver, n a valid object of the wrong class.
    ASSERT_EQ(run("l = cc.CSLoader:new() n = cc.Node:create()"), "");
    struct Case {
        const char* code;
        std::string text;
    };
    // The count is checked before the types, so a row gives either a count text (received, then
    // expected) or an invalid-arguments text. An explicit nil counts: bindCallback('a', 'Click',
    // nil) has 3 of 4 arguments. Calls on l use the method wording, calls on the class the static
    // one.
    const Case cases[] = {
        {"l:setJsonPath()", countText(kMethodCount, "cc.CSLoader:setJsonPath", 0, 1)},
        {"l:setJsonPath({})", invalidArgs("lua_cc_csloader_CSLoader_setJsonPath")},
        {"l:createNodeFromJson({})", invalidArgs("lua_cc_csloader_CSLoader_createNodeFromJson")},
        {"l:createNodeWithFlatBuffersFile(l)", invalidArgs("lua_cc_csloader_CSLoader_createNodeWithFlatBuffersFile")},
        {"l:loadNodeWithFile(true)", invalidArgs("lua_cc_csloader_CSLoader_loadNodeWithFile")},
        {"l:bindCallback('a', 'Click', nil)", countText(kMethodCount, "cc.CSLoader:bindCallback", 3, 4)},
        {"l:bindCallback('a', 'Click', n, nil)", invalidArgs("lua_cc_csloader_CSLoader_bindCallback")},
        {"l:bindCallback({}, 'Click', nil, nil)", invalidArgs("lua_cc_csloader_CSLoader_bindCallback")},
        {"l:purge(1)", countText(kMethodCount, "cc.CSLoader:purge", 1, 0)},
        {"l:loadNodeWithContent({})", invalidArgs("lua_cc_csloader_CSLoader_loadNodeWithContent")},
        {"l:setRecordJsonPath(1)", invalidArgs("lua_cc_csloader_CSLoader_setRecordJsonPath")},
        {"l:getJsonPath(1)", countText(kMethodCount, "cc.CSLoader:getJsonPath", 1, 0)},
        {"l:createNodeWithFlatBuffersForSimulator({})",
         invalidArgs("lua_cc_csloader_CSLoader_createNodeWithFlatBuffersForSimulator")},
        {"cc.CSLoader:destroyInstance(1)", countText(kStaticCount, "cc.CSLoader:destroyInstance", 1, 0)},
        {"cc.CSLoader:createNode()", countText(kStaticCount, "cc.CSLoader:createNode", 0, 1)},
        {"cc.CSLoader:createNode({})", invalidArgs("lua_cc_csloader_CSLoader_createNode")},
        {"cc.CSLoader:getInstance(1)", countText(kStaticCount, "cc.CSLoader:getInstance", 1, 0)},
        {"cc.CSLoader:createTimeline('a.csb', 1)", countText(kStaticCount, "cc.CSLoader:createTimeline", 2, 1)},
        {"cc.CSLoader:createTimeline()", countText(kStaticCount, "cc.CSLoader:createTimeline", 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // Not a loader as receiver: an error, not a read of the wrong object.
    EXPECT_NE(errorOf("l.getJsonPath(n)"), "");
    // A dot call passes the receiver by hand, so nil stands where the loader should be.
    EXPECT_NE(errorOf("l.getJsonPath(nil)"), "");
}

TEST_F(LuaCSLoaderTest, ResultsOfTheLoaderFunctions)
{
    ASSERT_EQ(run("l = cc.CSLoader:new()"), "");
    EXPECT_EQ(eval("l:isRecordJsonPath()"), "true");
    // The brackets make an empty path visible, and a nil path would raise in the concatenation
    // instead of passing as empty.
    EXPECT_EQ(eval("'[' .. l:getJsonPath() .. ']'"), "[]");
    // purge runs after both setters, so the next two checks also show that it leaves the path and
    // the flag alone.
    ASSERT_EQ(run("l:setJsonPath('ui/') l:setRecordJsonPath(false) l:purge()"), "");
    EXPECT_EQ(eval("l:getJsonPath()"), "ui/");
    EXPECT_EQ(eval("l:isRecordJsonPath()"), "false");

    // Suffixes other than csb, json and ExportJson give nil; a file name
    // that is not text gives nothing at all.
    EXPECT_EQ(eval("cc.CSLoader:createNode('tree.png')"), "nil");
    EXPECT_EQ(eval("cc.CSLoader:createTimeline('walk.txt')"), "nil");
    // select('#') counts results: a returned nil would give 1, no result at all gives 0.
    EXPECT_EQ(eval("select('#', cc.CSLoader:createTimeline({}))"), "0");
    EXPECT_EQ(eval("cc.CSLoader:createNode('missing.json')"), "nil");
    // The explicit nils bring the call to its four arguments, and nil is accepted as an object, so
    // the answer is false and not an error.
    EXPECT_EQ(eval("l:bindCallback('onTap', 'Click', nil, nil)"), "false");
    EXPECT_EQ(eval("l:bindCallback('onTap', 'Click', ccui.Button:create(), cc.Node:create())"), "false");

    // A loader made by `new` binds its JSON node loaders only when init
    // runs: before that a JSON node file gives nil.
    EXPECT_EQ(eval(std::string("l:loadNodeWithContent(") + kLuaCSLoaderSimpleNode + ")"), "nil");
    ASSERT_EQ(run(std::string("l:init() node = l:loadNodeWithContent(") + kLuaCSLoaderSimpleNode + ")"), "");
    EXPECT_EQ(eval("tolua.type(node)"), "cc.Node");
    // Lua 5.1 prints whole numbers without a fraction, so tag 3, x 7 and y 9 join to "3 7 9".
    EXPECT_EQ(eval("node:getTag() .. ' ' .. node:getPositionX() .. ' ' .. node:getPositionY()"), "3 7 9");
    // Unlike a loader made by `new`, the shared one reads the node without a call to init from the
    // script.
    EXPECT_EQ(
        eval(std::string("cc.CSLoader:getInstance():loadNodeWithContent(") + kLuaCSLoaderSimpleNode + "):getTag()"),
        "3");
    // The loader Lua made goes with its userdata.
    EXPECT_EQ(run("l = nil node = nil collectgarbage('collect')"), "");
}

TEST_F(LuaCSLoaderTest, SharedLoaderHeldAcrossDestroyInstance)
{
    ASSERT_EQ(run("a = cc.CSLoader:getInstance() b = cc.CSLoader:getInstance()"), "");
    // rawequal bypasses any __eq metamethod, so this proves one userdata and not merely two that
    // compare equal.
    EXPECT_EQ(eval("rawequal(a, b)"), "true");
    EXPECT_EQ(globalObject<cc::CSLoader>("a"), cc::CSLoader::getInstance());

    ASSERT_EQ(run("cc.CSLoader:destroyInstance()"), "");
    // The value held reads as destroyed: calls on it are Lua errors.
    EXPECT_EQ(eval("tolua.isnull(a)"), "true");
    EXPECT_NE(errorOf("a:getJsonPath()"), "");
    EXPECT_NE(errorOf("a:setJsonPath('x')"), "");
    EXPECT_NE(errorOf("a:createNodeFromJson('x.json')"), "");
    // A new shared loader, which works.
    ASSERT_EQ(run("c = cc.CSLoader:getInstance()"), "");
    // The new loader may get the address of the destroyed one; its Lua value must still not count
    // as null.
    EXPECT_EQ(eval("tolua.isnull(c)"), "false");
    EXPECT_EQ(eval("c:isRecordJsonPath()"), "true");
    EXPECT_EQ(eval(std::string("c:loadNodeWithContent(") + kLuaCSLoaderSimpleNode + "):getTag()"), "3");
    // Destroyed from C++ as well.
    cc::CSLoader::destroyInstance();
    // No Lua function ran this time, so the destruction itself has to mark the held value.
    EXPECT_EQ(eval("tolua.isnull(c)"), "true");
    EXPECT_NE(errorOf("c:init()"), "");
}

namespace {

// A node file over the render fixture (its sprites take textures).
class LuaCSLoaderNodeFileTest : public corvid::test::LuaRenderTest {
protected:
    void SetUp() override
    {
        LuaRenderTest::SetUp();
        // A failed ASSERT in the base set up returns from that function alone; without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        cc::lua_module_register(L);
        // The search paths live in the FileUtils singleton and outlast the test, so they are saved
        // here for TearDown to put back.
        savedPaths = cc::FileUtils::getInstance()->getSearchPaths();
        cc::FileUtils::getInstance()->setSearchPaths({fixture("studio/nodefile"), fixture("")});
        cc::CSLoader::destroyInstance();
    }
    void TearDown() override
    {
        run("root = nil tl = nil frames = nil");
        cc::CSLoader::destroyInstance();
        cc::FileUtils::getInstance()->setSearchPaths(savedPaths);
        LuaRenderTest::TearDown();
    }

    std::vector<std::string> savedPaths;
};

} // namespace

TEST_F(LuaCSLoaderNodeFileTest, TimelineStepsTheNodesAsNumpyReadsIt)
{
    // The tree and its timeline are read from the same file by separate calls, and runAction joins
    // them. The handler stores the type name as seen during the event next to the frame itself,
    // for the checks after the loop.
    ASSERT_EQ(run("root = cc.CSLoader:createNode('onetree.json') "
                  "tl = cc.CSLoader:createTimeline('onetree.json') "
                  "frames = {} "
                  "tl:setFrameEventCallFunc(function(f) frames[#frames + 1] = {tolua.type(f), f} end) "
                  "root:runAction(tl)"),
              "");
    EXPECT_EQ(eval("tolua.type(tl)"), "ccs.ActionTimeline");
    auto* root = globalObject<cc::Node>("root");
    auto* action = globalObject<ccs::timeline::ActionTimeline>("tl");
    ASSERT_TRUE(root && action);
    // The tree has no parent here, so this reference holds it, and with it mover, until the
    // release at the end.
    root->retain();

    rapidjson::Document reference;
    ASSERT_TRUE(
        cc::parseJsonDocument(reference, corvid::test::readFile(fixture("studio/nodefile/onetree_reference.json"))));
    const rapidjson::Value& steps = reference["steps"];
    // Looping is needed: the steps outnumber the frames of the timeline.
    action->gotoFrameAndPlay(0, true);
    cc::Node* mover = root->getChildren().at(0);
    for (rapidjson::SizeType i = 0; i < steps.Size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i + 1));
        // Stepped directly and not through the action manager, so each reference entry matches
        // exactly one step of 1/60 s.
        action->step(1.0f / 60);
        const rapidjson::Value& step = steps[i];
        EXPECT_EQ(action->getCurrentFrame(), step["frame"].GetInt());
        // The reference holds doubles; narrowing them to float first allows an exact comparison.
        EXPECT_EQ(mover->getPositionX(), float(step["position"][0].GetDouble()));
        EXPECT_EQ(mover->getPositionY(), float(step["position"][1].GetDouble()));
        EXPECT_EQ(mover->getScaleX(), float(step["scale"][0].GetDouble()));
        EXPECT_EQ(mover->getScaleY(), float(step["scale"][1].GetDouble()));
        EXPECT_EQ(mover->getOpacity(), step["argb"][0].GetInt());
    }
    root->stopAllActions();

    // The event frame at 15 reached Lua as ccs.EventFrame, once per pass
    // (50 steps over a 40-frame timeline: one pass and a quarter).
    EXPECT_EQ(eval("#frames"), "1");
    EXPECT_EQ(eval("frames[1][1]"), "ccs.EventFrame");
    // Leaves frames, frames[1] and frames[1][2] on the stack, with the event frame on top.
    lua_getglobal(L, "frames");
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -1, 2);
    // The dynamic_cast gives null for any other class, which the assertion after the stack is
    // cleared catches.
    auto* event = dynamic_cast<ccs::timeline::EventFrame*>(static_cast<cc::Ref*>(tolua_get_object(L, -1, nullptr)));
    lua_settop(L, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->getEvent(), "halfway");
    root->release();
}

TEST_F(LuaCSLoaderNodeFileTest, FrameEventHandlerThatStopsAndRemovesItsTree)
{
    cc::Node* parent = cc::Node::create();
    parent->retain();
    kept.push_back(parent);
    // No scene runs this parent, so it is entered by hand; a child added to a node that is not
    // running would have its actions paused.
    parent->onEnter();
    stack->pushObject(parent, "cc.Node");
    lua_setglobal(L, "parent");
    // The handler stops the action that is calling it, detaches the tree, clears both globals and
    // forces a collection. When it returns, neither the parent nor those globals hold the tree,
    // while the timeline's step is still under way.
    ASSERT_EQ(run("root = cc.CSLoader:createNode('onetree.json') "
                  "tl = cc.CSLoader:createTimeline('onetree.json') "
                  "parent:addChild(root) root:runAction(tl) hits = 0 "
                  "tl:setFrameEventCallFunc(function(f) hits = hits + 1 "
                  "  root:stopAllActions() root:removeFromParent() root, tl = nil, nil collectgarbage('collect') end)"),
              "");
    // Fetched while tl is still set, since the handler clears that global.
    globalObject<ccs::timeline::ActionTimeline>("tl")->gotoFrameAndPlay(0, true);
    cc::ActionManager* actions = cc::Director::getInstance()->getActionManager();
    // Sixty updates would pass the event twice, at 15 and at 40 + 15 = 55, so a single hit shows
    // that the timeline really stopped.
    for (int i = 0; i < 60; ++i)
        actions->update(1.0f / 60);
    EXPECT_EQ(eval("hits"), "1");
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Drops references still waiting in the autorelease pool; the further updates then show that
    // the action manager no longer works on the tree.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    for (int i = 0; i < 5; ++i)
        actions->update(1.0f / 60);
    // Balances the onEnter made by hand above.
    parent->onExit();
}
