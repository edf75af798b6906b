// A dead object (its last reference released) given as an argument is named
// as dead, with its position, whatever text the method raises for a wrong
// argument; and a method called with a dot where the colon belongs, so that
// it gets no values at all, says so.
#include "LuaTestSupport.h"

#include "base/AutoreleasePool.h"

using namespace cc;

namespace dead_argument_test {

class LuaDeadArgumentTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Made at launch and not retained: dead once the frame's pool drains.
        ASSERT_EQ(run("later = cc.Scene:create() pooled = cc.Sprite:create() deadAction = cc.DelayTime:create(1) "
                      "node = cc.Node:create() node:retain() director = cc.Director:getInstance()"),
                  "");
        PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(eval("tolua.isnull(later) and tolua.isnull(pooled) and tolua.isnull(deadAction)"), "true");
    }
    void TearDown() override
    {
        EXPECT_EQ(run("node:release()"), "");
        LuaTest::TearDown();
    }
};

// The text a dead receiver raises, with the argument in place of 'self'.
using corvid::test::deadArgument;

} // namespace dead_argument_test

using namespace dead_argument_test;

TEST_F(LuaDeadArgumentTest, ADeadArgumentIsNamedWithItsPosition)
{
    const struct {
        const char* call;
        std::string error;
    } cases[] = {
        // Single-form rows, whose wrong argument is "invalid arguments".
        {"director:replaceScene(later)", deadArgument(1, "lua_cc_Director_replaceScene")},
        {"director:pushScene(later)", deadArgument(1, "lua_cc_Director_pushScene")},
        {"director:runWithScene(later)", deadArgument(1, "lua_cc_Director_runWithScene")},
        {"node:runAction(deadAction)", deadArgument(1, "lua_cc_Node_runAction")},
        {"node:reorderChild(pooled, 2)", deadArgument(1, "lua_cc_Node_reorderChild")},
        // Overloaded: every count of addChild, whose failed forms raise the
        // count text otherwise.
        {"node:addChild(pooled)", deadArgument(1, "lua_cc_Node_addChild")},
        {"node:addChild(pooled, 1)", deadArgument(1, "lua_cc_Node_addChild")},
        {"node:addChild(pooled, 1, 7)", deadArgument(1, "lua_cc_Node_addChild")},
        {"node:addChild(pooled, 1, 'name')", deadArgument(1, "lua_cc_Node_addChild")},
        // With defaults.
        {"node:removeChild(pooled)", deadArgument(1, "lua_cc_Node_removeChild")},
        // A static function: the class table does not count.
        {"cc.TargetedAction:create(pooled, cc.DelayTime:create(1))", deadArgument(1, "lua_cc_TargetedAction_create")},
        {"cc.TargetedAction:create(node, deadAction)", deadArgument(2, "lua_cc_TargetedAction_create")},
        // Dead where another class is expected: still named as dead.
        {"director:replaceScene(pooled)", deadArgument(1, "lua_cc_Director_replaceScene")},
        // Live arguments of the wrong class, and nil, keep their texts.
        {"director:replaceScene(node)", "invalid arguments in function 'lua_cc_Director_replaceScene'"},
        {"node:addChild(5)", "cc.Node:addChild has wrong number of arguments: 1, was expecting 3 \n"},
        {"node:addChild(node, 1, true)", "cc.Node:addChild has wrong number of arguments: 3, was expecting 3 \n"},
        {"node:runAction(nil)", "invalid arguments in function 'lua_cc_Node_runAction'"},
    };
    for (const auto& c : cases)
        expectError(c.call, c.error);
    // Nothing reached the engine.
    EXPECT_EQ(eval("node:getChildrenCount()"), "0");
    EXPECT_EQ(eval("node:getNumberOfRunningActions()"), "0");
    EXPECT_EQ(eval("director:getRunningScene()"), "nil");
}

TEST_F(LuaDeadArgumentTest, AMethodGivenNoValuesAsksForTheColon)
{
    ASSERT_EQ(run("sprite = cc.Sprite:create() label = cc.Label:create()"), "");
    const struct {
        const char* call;
        std::string error;
    } cases[] = {
        {"node.getPosition()", "cc.Node:getPosition must be called with a colon, not a dot"},
        {"node.setPosition()", "cc.Node:setPosition must be called with a colon, not a dot"},
        {"node.addChild()", "cc.Node:addChild must be called with a colon, not a dot"},
        {"sprite.setFlippedX()", "cc.Sprite:setFlippedX must be called with a colon, not a dot"},
        {"director.getRunningScene()", "cc.Director:getRunningScene must be called with a colon, not a dot"},
        {"label.getString()", "cc.Label:getString must be called with a colon, not a dot"},
        // A receiver that is there but not an object keeps the row's text,
        // and so does a dead one.
        {"node.getPosition(5)", "invalid 'self' in function 'lua_cc_Node_getPosition'"},
        {"pooled.getPosition(pooled)",
         "invalid 'self' in function 'lua_cc_Node_getPosition' (the object is dead: its last reference was released)"},
    };
    for (const auto& c : cases)
        expectError(c.call, c.error);
}
