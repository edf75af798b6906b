#pragma once
// A Lua engine with a physics scene made from Lua: globals `scene` (kept
// until the end of the test) and `world` (stepped by hand), and helpers to
// place bodies on nodes, a ground edge, and to step.

#include "lua/LuaTestSupport.h"

#include "base/EventDispatcher.h"
#include "lua/tolua_fix.h"
#include "physics/PhysicsWorld.h"

namespace corvid::test {

class PwPhysicsLuaTest : public LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::registerPhysics();
        cc::Director::getInstance()->setWinSize(cc::Size(960, 640));
        cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        ASSERT_EQ(run(R"(
            scene = cc.Scene:createWithPhysics()
            scene:retain()
            world = scene:getPhysicsWorld()
            world:setAutoStep(false)
            function addBody(body, x, y)
                local node = cc.Node:create()
                node:setPosition(x, y)
                node:setPhysicsBody(body)
                scene:addChild(node)
                return body, node
            end
            function addBox(x, y, size)
                return addBody(cc.PhysicsBody:createBox({width = size or 10, height = size or 10}), x, y)
            end
            function addGround(y)
                return addBody(cc.PhysicsBody:createEdgeSegment({x = 0, y = y or 100}, {x = 960, y = y or 100}), 0, 0)
            end
            function steps(n) for i = 1, n do world:step(1 / 60) end end
        )"),
                  "");
    }

    void TearDown() override
    {
        run("if scene then scene:release() end scene = nil world = nil collectgarbage()");
        LuaTest::TearDown();
    }
};

} // namespace corvid::test
