// A bound method called on a receiver that is not a live object of its
// class raises its receiver error before its count or its arguments are
// looked at, whatever the row's kind; a dead object (its last reference
// released) is named as such rather than the arguments being blamed.
#include "LuaTestSupport.h"

#include "base/AutoreleasePool.h"

using namespace cc;

namespace dead_receiver_test {

class LuaDeadReceiverTest : public corvid::test::LuaTest {};

std::string deadText(const char* binding)
{
    return std::string("invalid 'self' in function '") + binding + "' (the object is dead: its last reference was released)";
}

} // namespace dead_receiver_test

using namespace dead_receiver_test;

TEST_F(LuaDeadReceiverTest, EveryRowKindBlamesADeadOrWrongReceiverFirst)
{
    ASSERT_EQ(run("dead = cc.Node:create() deadSprite = cc.Sprite:create() node = cc.Node:create() node:retain()"), "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(dead)"), "true");
    ASSERT_EQ(eval("tolua.isnull(deadSprite)"), "true");

    const struct {
        const char* call;
        std::string error;
    } cases[] = {
        // Overloaded, with good arguments, bad ones and a count it has not.
        {"dead:setPosition(1, 2)", deadText("lua_cc_Node_setPosition")},
        {"dead:setPosition({x = 1, y = 2})", deadText("lua_cc_Node_setPosition")},
        {"dead:setPosition('a', {})", deadText("lua_cc_Node_setPosition")},
        {"dead:setPosition(1, 2, 3, 4)", deadText("lua_cc_Node_setPosition")},
        // Single.
        {"dead:getName()", deadText("lua_cc_Node_getName")},
        {"dead:getName(1)", deadText("lua_cc_Node_getName")},
        {"dead:setScaleX('abc')", deadText("lua_cc_Node_setScaleX")},
        // Written by hand.
        {"dead:getPosition()", deadText("lua_cc_Node_getPosition")},
        {"dead:getPosition(1, 2, 3)", deadText("lua_cc_Node_getPosition")},
        // With defaults.
        {"dead:removeChild(node)", deadText("lua_cc_Node_removeChild")},
        {"dead:removeChild()", deadText("lua_cc_Node_removeChild")},
        // A subclass's row on a dead object of it.
        {"deadSprite:setFlippedX(true)", deadText("lua_cc_Sprite_setFlippedX")},
        // A dead object passed where another class is expected.
        {"cc.Sprite.setFlippedX(dead, true)", deadText("lua_cc_Sprite_setFlippedX")},
        // Alive but of another class, and nil: the row's receiver text,
        // before the count and the arguments.
        {"cc.Sprite.setFlippedX(node, true, 1)", "invalid arguments in function 'lua_cc_Sprite_setFlippedX'"},
        {"cc.Node.setPosition(nil, 'a')", "invalid arguments in function 'lua_cc_Node_setPosition'"},
        {"cc.Node.getPosition(5, 1, 2, 3)", "invalid 'self' in function 'lua_cc_Node_getPosition'"},
        // A row that checks its receiver as the runtime's type checks do.
        {"CCArray.objectAtIndex(nil)", "invalid 'self' in function 'objectAtIndex'"},
        {"CCArray.count(nil, 1, 2)", "invalid 'self' in function 'count'"},
    };
    for (const auto& c : cases)
        expectError(c.call, c.error);
    // The live node is untouched by all this.
    EXPECT_EQ(eval("node:getPositionX()"), "0");
    ASSERT_EQ(run("node:release()"), "");
}
