// The joint classes from Lua: their registration and texts, construction of
// every kind, adding to and removing from a world, and the userdata of a
// joint read as destroyed once the joint dies (by destroy, its world or one
// of its bodies).

#include "lua/LuaPhysicsWorldTestSupport.h"

#include "physics/PhysicsJoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using corvid::test::countText;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kOverloadCount;
using corvid::test::kStaticCount;

// Fixture of the joint tests. It gives each test a fresh Lua state with a physics scene from the
// base class, plus three Lua globals the scripts rely on: the bodies a and b and the point p.
class PwJointTest : public corvid::test::PwPhysicsLuaTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since addBox and the world it fills must exist before
        // the script below runs.
        PwPhysicsLuaTest::SetUp();
        // The boxes are 100 apart and p lies midway between them, so a pin or a fixed joint at p
        // sits evenly between both. run gives the error text of the script, so an empty string
        // means it ran to its end.
        ASSERT_EQ(run(R"(
            a = addBox(100, 300, 20)
            b = addBox(200, 300, 20)
            p = {x = 150, y = 300}
        )"),
                  "");
    }
};

// Compares each joint class with its base and its function names. The odd spellings, such as
// removeFormWorld and setAnchr1, are the names scripts call, so correcting one here or in the
// binding would change the Lua interface.
TEST_F(PwJointTest, ClassesAndTheirFunctions)
{
    const char* base = "cc.PhysicsJoint";
    const struct {
        const char* type;
        const char* base;
        const char* functions;
    } classes[] = {
        {"cc.PhysicsJoint", "tolua_commonclass",
         "getBodyA getBodyB getMaxForce setMaxForce isEnabled setEnable setCollisionEnable getWorld setTag "
         "removeFormWorld isCollisionEnabled getTag destroy"},
        {"cc.PhysicsJointFixed", base, "construct"},
        {"cc.PhysicsJointLimit", base, "setAnchr2 setAnchr1 setMax getAnchr2 getAnchr1 getMin getMax setMin construct"},
        {"cc.PhysicsJointPin", base, "construct"},
        {"cc.PhysicsJointDistance", base, "setDistance getDistance construct"},
        {"cc.PhysicsJointSpring", base,
         "setAnchr2 setAnchr1 getDamping setStiffness getRestLength getAnchr2 getAnchr1 getStiffness setRestLength "
         "setDamping construct"},
        {"cc.PhysicsJointGroove", base, "setAnchr2 setGrooveA setGrooveB getGrooveA getGrooveB getAnchr2 construct"},
        {"cc.PhysicsJointRotarySpring", base,
         "getDamping setRestAngle getStiffness setStiffness setDamping getRestAngle construct"},
        {"cc.PhysicsJointRotaryLimit", base, "getMax setMin setMax getMin construct"},
        {"cc.PhysicsJointRatchet", base, "getAngle setAngle setPhase getPhase setRatchet getRatchet construct"},
        {"cc.PhysicsJointGear", base, "setRatio getPhase setPhase getRatio construct"},
        {"cc.PhysicsJointMotor", base, "setRate getRate construct"},
    };
    for (const auto& c : classes)
        EXPECT_TRUE(classIs(c.type, c.base, c.functions));
}

// Pins the exact texts raised for a wrong argument count and for a wrong argument type, which take
// different forms. The receiver of a colon call is not counted, so construct(a, b) reports 2
// arguments.
TEST_F(PwJointTest, ErrorTexts)
{
    // The two joints stay globals because the method cases below call through them, and every case
    // must leave them alive.
    ASSERT_EQ(run("pin = cc.PhysicsJointPin:construct(a, b, p) spring = cc.PhysicsJointSpring:construct(a, b, p, p, 1, 1)"), "");
    // The two constructors with overloads report a count text even when a type is wrong: Limit's
    // construct with 'x' has the accepted count of 6, yet its text reads 6 with 4 expected.
    // Constructors with one form report invalid arguments instead. destroy is static and takes the
    // joint as its argument, so pin:destroy() passes none and reports 0 of 1.
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        {"cc.PhysicsJointLimit:construct(a, b, p, p, 1)", countText(kOverloadCount, "cc.PhysicsJointLimit:construct", 5, 4)},
        {"cc.PhysicsJointLimit:construct(a, b, p, p, 'x', 1)", countText(kOverloadCount, "cc.PhysicsJointLimit:construct", 6, 4)},
        {"cc.PhysicsJointRotaryLimit:construct(a, b, 1)", countText(kOverloadCount, "cc.PhysicsJointRotaryLimit:construct", 3, 4)},
        {"cc.PhysicsJointRotaryLimit:construct(a, nil)", countText(kOverloadCount, "cc.PhysicsJointRotaryLimit:construct", 2, 4)},
        {"cc.PhysicsJointPin:construct(a, b)", countText(kStaticCount, "cc.PhysicsJointPin:construct", 2, 3)},
        {"cc.PhysicsJointPin:construct(a, nil, p)", invalidArgs("lua_cc_physics_PhysicsJointPin_construct")},
        {"cc.PhysicsJointPin:construct(nil, b, p)", invalidArgs("lua_cc_physics_PhysicsJointPin_construct")},
        {"cc.PhysicsJointSpring:construct(a, b, p, p, 1)", countText(kStaticCount, "cc.PhysicsJointSpring:construct", 5, 6)},
        {"cc.PhysicsJointGroove:construct(a, b, p, p, 'anchor')", invalidArgs("lua_cc_physics_PhysicsJointGroove_construct")},
        {"cc.PhysicsJointMotor:construct(a, b, {})", invalidArgs("lua_cc_physics_PhysicsJointMotor_construct")},
        {"cc.PhysicsJoint:destroy()", countText(kStaticCount, "cc.PhysicsJoint:destroy", 0, 1)},
        {"pin:destroy()", countText(kStaticCount, "cc.PhysicsJoint:destroy", 0, 1)},
        {"cc.PhysicsJoint:destroy('pin')", invalidArgs("lua_cc_physics_PhysicsJoint_destroy")},
        {"cc.PhysicsJoint:destroy(nil)", invalidArgs("lua_cc_physics_PhysicsJoint_destroy")},
        {"pin:setMaxForce('x')", invalidArgs("lua_cc_physics_PhysicsJoint_setMaxForce")},
        {"pin:getTag(1)", countText(kMethodCount, "cc.PhysicsJoint:getTag", 1, 0)},
        {"pin:setEnable(1)", invalidArgs("lua_cc_physics_PhysicsJoint_setEnable")},
        {"spring:setStiffness()", countText(kMethodCount, "cc.PhysicsJointSpring:setStiffness", 0, 1)},
        {"spring:setAnchr1(3)", invalidArgs("lua_cc_physics_PhysicsJointSpring_setAnchr1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
    // Receivers are checked: a joint of another kind, a body or nil.
    for (const char* code : {"cc.PhysicsJointSpring.getDamping(pin)", "cc.PhysicsJoint.getTag(a)", "cc.PhysicsJoint.getTag()",
                             "cc.PhysicsJointLimit.setMin({}, 1)"})
        EXPECT_NE(errorOf(code), "") << code;
    // Neither joint was added to a world, so both are destroyed by hand.
    run("cc.PhysicsJoint:destroy(pin) cc.PhysicsJoint:destroy(spring)");
}

// Builds each kind, changes some parameters, then adds all the joints to one world and steps it,
// so the constraints are solved and not just stored.
TEST_F(PwJointTest, EveryKindConstructsWithItsParameters)
{
    // The positions in made matter, since limit, spring, groove, ratchet, gear and motor are
    // picked by index; a new entry belongs at the end. Limit and RotaryLimit appear twice, once
    // with their bounds and once without, to reach both overloads.
    ASSERT_EQ(run(R"(
        local q = {x = 1, y = 2}
        made = {
            cc.PhysicsJointFixed:construct(a, b, p),
            cc.PhysicsJointLimit:construct(a, b, q, q, 1, 50),
            cc.PhysicsJointLimit:construct(a, b, q, q),
            cc.PhysicsJointPin:construct(a, b, p),
            cc.PhysicsJointDistance:construct(a, b, q, q),
            cc.PhysicsJointSpring:construct(a, b, q, q, 30, 2),
            cc.PhysicsJointGroove:construct(a, b, {x = -10, y = 0}, {x = 10, y = 0}, q),
            cc.PhysicsJointRotarySpring:construct(a, b, 40, 3),
            cc.PhysicsJointRotaryLimit:construct(a, b, -1, 1),
            cc.PhysicsJointRotaryLimit:construct(a, b),
            cc.PhysicsJointRatchet:construct(a, b, 0.5, 0.25),
            cc.PhysicsJointGear:construct(a, b, 0.5, 2),
            cc.PhysicsJointMotor:construct(a, b, 3),
        }
        types = {}
        for i, j in ipairs(made) do types[i] = tolua.type(j) end
        limit = made[2]
        limit:setMin(2) limit:setMax(40) limit:setAnchr1({x = 3, y = 4})
        spring = made[6]
        spring:setRestLength(12) spring:setDamping(5) spring:setStiffness(6)
        groove = made[7]
        groove:setGrooveB({x = 20, y = 0})
        ratchet = made[11]
        gear = made[12] gear:setRatio(4)
        motor = made[13] motor:setRate(-2)
        for _, j in ipairs(made) do world:addJoint(j) end
        jointsOfA = #a:getJoints()
        steps(3)
    )"),
              "");
    // The userdata must carry the concrete class, not cc.PhysicsJoint, or the setters of the
    // subclasses could not be called on it.
    EXPECT_EQ(eval("table.concat(types, ' ')"),
              "cc.PhysicsJointFixed cc.PhysicsJointLimit cc.PhysicsJointLimit cc.PhysicsJointPin cc.PhysicsJointDistance "
              "cc.PhysicsJointSpring cc.PhysicsJointGroove cc.PhysicsJointRotarySpring cc.PhysicsJointRotaryLimit "
              "cc.PhysicsJointRotaryLimit cc.PhysicsJointRatchet cc.PhysicsJointGear cc.PhysicsJointMotor");
    // The setters must win over the constructor: the bounds were built as 1 and 50 and the anchor
    // as (1, 2).
    EXPECT_EQ(eval("limit:getMin() .. ' ' .. limit:getMax() .. ' ' .. limit:getAnchr1().x .. ',' .. limit:getAnchr1().y"), "2 40 3,4");
    EXPECT_EQ(eval("spring:getRestLength() .. ' ' .. spring:getDamping() .. ' ' .. spring:getStiffness()"), "12 5 6");
    // Groove A keeps the -10 given at construction while B moves from 10 to 20, which shows that
    // setting one end leaves the other alone.
    EXPECT_EQ(eval("groove:getGrooveA().x .. ' ' .. groove:getGrooveB().x"), "-10 20");
    EXPECT_EQ(eval("ratchet:getPhase() .. ' ' .. ratchet:getRatchet()"), "0.5 0.25");
    EXPECT_EQ(eval("gear:getRatio() .. ' ' .. motor:getRate()"), "4 -2");
    // One for each of the 13 entries in made, counted on the body before the steps.
    EXPECT_EQ(eval("jointsOfA"), "13");
    EXPECT_EQ(eval("#world:getAllBodies()"), "2");
    // A construct the engine refuses (the same body twice) gives nil.
    EXPECT_EQ(eval("cc.PhysicsJointPin:construct(a, a, p)"), "nil");
}

// Follows one pin joint through its whole life, then repeats the end of a joint in seven ways and
// uses the dead userdata after each.
TEST_F(PwJointTest, AddRemoveAndDestroy)
{
    // Leaving the world and dying are separate events. removeFormWorld and removeJoint(j, false)
    // take the joint out but keep it, so it can be added again; removeJoint(j) without the flag
    // destroys it.
    ASSERT_EQ(run(R"(
        r = {}
        j = cc.PhysicsJointPin:construct(a, b, p)
        r.type = tolua.type(j)
        r.bodies = rawequal(j:getBodyA(), a) and rawequal(j:getBodyB(), b)
        r.noWorld = j:getWorld() == nil
        r.listed = tolua.type(a:getJoints()[1]) .. #b:getJoints()
        j:setTag(5) j:setMaxForce(1000) j:setCollisionEnable(false)
        r.fields = j:getTag() .. ' ' .. j:getMaxForce() .. ' ' .. tostring(j:isCollisionEnabled())
        world:addJoint(j)
        r.inWorld = rawequal(j:getWorld(), world) and j:isEnabled()
        j:removeFormWorld()
        r.out = j:getWorld() == nil and not tolua.isnull(j)
        world:addJoint(j)
        r.again = rawequal(j:getWorld(), world)
        world:removeJoint(j, false)
        r.kept = j:getWorld() == nil and not tolua.isnull(j)
        world:addJoint(j)
        world:removeJoint(j)
        r.removed = tolua.isnull(j) and #a:getJoints() .. #b:getJoints()
    )"),
              "");
    EXPECT_EQ(eval("r.type"), "cc.PhysicsJointPin");
    EXPECT_EQ(eval("r.bodies"), "true");
    EXPECT_EQ(eval("r.noWorld"), "true");
    // The class name is joined to the number of joints on b, hence the trailing 1: a joint is
    // listed on both bodies as soon as it is constructed, before any world has it.
    EXPECT_EQ(eval("r.listed"), "cc.PhysicsJointPin1");
    EXPECT_EQ(eval("r.fields"), "5 1000 false");
    EXPECT_EQ(eval("r.inWorld"), "true");
    EXPECT_EQ(eval("r.out"), "true");
    EXPECT_EQ(eval("r.again"), "true");
    EXPECT_EQ(eval("r.kept"), "true");
    // Had the joint survived, the and would give false; "00" therefore shows both that the
    // userdata reads as destroyed and that a and b each list no joints.
    EXPECT_EQ(eval("r.removed"), "00");

    // Each way a joint dies clears its userdata: destroy in no world (it
    // leaves both bodies), destroy in a world, removeAllJoints, and the
    // death of a body.
    const char* deaths[] = {
        "cc.PhysicsJoint:destroy(j)",
        "world:addJoint(j) cc.PhysicsJoint:destroy(j)",
        "world:addJoint(j) world:removeAllJoints()",
        "world:addJoint(j) world:removeAllBodies()",
        "world:addJoint(j) world:removeBody(a)",
        "aNode:removeFromParent()",
        "world:addJoint(j) cc.PhysicsJoint:destroy(j) steps(1)",
    };
    // Each round builds its own bodies and joint, because the previous death may have taken a body
    // or its node out of the scene.
    for (const char* death : deaths) {
        ASSERT_EQ(run(R"(
            scene:removeAllChildren()
            a, aNode = addBox(100, 300, 20)
            b = addBox(200, 300, 20)
            j = cc.PhysicsJointDistance:construct(a, b, {x = 0, y = 0}, {x = 0, y = 0})
        )"),
                  "");
        // Draining the pool drops the autoreleased references left from creation. Without this, a
        // body taken out of the scene could be kept alive by the pool, and its joint with it.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(run(death), "") << death;
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        // The pool was drained again after the death, so objects whose last reference was
        // autoreleased are gone before j is read.
        EXPECT_EQ(eval("tolua.isnull(j)"), "true") << death;
        // Every use of the dead joint is an error, never a crash.
        for (const char* use : {"j:getBodyA()", "j:setMaxForce(1)", "j:getDistance()", "world:addJoint(j)",
                                "world:removeJoint(j)", "cc.PhysicsJoint:destroy(j)", "j:removeFormWorld()"})
            EXPECT_NE(errorOf(use), "") << death << " then " << use;
        // b can still be called after all seven deaths, and it must not go on listing the joint
        // that died.
        EXPECT_EQ(eval("#b:getJoints()"), "0") << death;
        // A new joint at the same address is a new userdata, alive.
        ASSERT_EQ(run("k = cc.PhysicsJointDistance:construct(b, cc.PhysicsBody:createBox({width = 1, height = 1}), p, p)"), "");
        // One false answers both questions: k is alive, and it is not the same userdata as the
        // dead j.
        EXPECT_EQ(eval("tolua.isnull(k) or rawequal(j, k)"), "false") << death;
        // k is in no world, so it is destroyed by hand before the next round.
        run("cc.PhysicsJoint:destroy(k)");
    }
}

// Passes NaN (0/0) and numbers too large for a float to constructors and setters, then steps the
// world with the joints that were made.
TEST_F(PwJointTest, HostileValuesReachNoConstraintUnchecked)
{
    // The fifth script sets the tag before it adds and steps the joint, so the check at the end
    // reads a j that has been through the solver.
    for (const char* code : {
             "cc.PhysicsJointSpring:construct(a, b, p, p, 0/0, 1e300)",
             "cc.PhysicsJointLimit:construct(a, b, {x = 0/0, y = 0}, p, 1e300, -1e300)",
             "cc.PhysicsJointGear:construct(a, b, 0/0, 0/0)",
             "cc.PhysicsJointMotor:construct(a, b, 1e300)",
             "j = cc.PhysicsJointPin:construct(a, b, p) j:setMaxForce(0/0) j:setMaxForce(-1e300) j:setTag(1e300) "
             "world:addJoint(j) steps(2)",
             "j2 = cc.PhysicsJointRatchet:construct(a, b, 0, 1) j2:setAngle(0/0) j2:setRatchet(1e300) world:addJoint(j2) steps(2)",
         })
        run(code); // refused or stored: the process goes on
    // Unlike the scripts above, this one must succeed: the world still steps and a can still be
    // read.
    EXPECT_EQ(run("steps(2) y = a:getPosition().y"), "");
    EXPECT_EQ(eval("j:getTag()"), "2147483647"); // integers saturate
}

} // namespace

namespace {

// Puts joints into worlds that do not hold both of their bodies, then destroys one of those worlds
// while the other goes on stepping.
TEST_F(PwJointTest, AJointOfBodiesElsewhereIsHarmless)
{
    // The second scene is retained because nothing else owns it beyond the pool. Both of j1's
    // bodies are in the first world, while j2 ties a to a body that is in no world.
    ASSERT_EQ(run(R"(
        other = cc.Scene:createWithPhysics()
        other:retain()
        otherWorld = other:getPhysicsWorld()
        otherWorld:setAutoStep(false)
        loose = cc.PhysicsBody:createBox({width = 5, height = 5})
        j1 = cc.PhysicsJointPin:construct(a, b, p)
        j2 = cc.PhysicsJointPin:construct(a, loose, p)
    )"),
              "");
    // The cases are a joint in a world that has neither of its bodies, a joint with one body in no
    // world, and a joint added to two worlds in turn. Whether the calls raise is left open.
    for (const char* code : {"otherWorld:addJoint(j1) otherWorld:step(1 / 60) steps(1)", "world:addJoint(j2) steps(2)",
                             "world:addJoint(j1) otherWorld:addJoint(j1) steps(1) otherWorld:step(1 / 60)"})
        run(code);
    // The release pairs with the retain above. The pool is drained next so the second world can
    // go, and the last step shows the first world does not depend on it.
    EXPECT_EQ(run("steps(1) other:release() other = nil"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(run("steps(1)"), "");
}

} // namespace
