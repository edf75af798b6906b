// The physics module from Lua: its registration, cc.PhysicsWorld and the
// hand-written functions (point lists, queries and ray cast with Lua
// callbacks, contact handlers), against the engine driven from C++.

#include "lua/LuaPhysicsWorldTestSupport.h"

#include "2d/Scene.h"
#include "lua/LuaStack.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kStaticCount;

// Fixture of the world tests. It adds to the base class a reader that turns a Lua list of points
// into C++ vectors, so whole lists can be compared at once.
class PwWorldTest : public corvid::test::PwPhysicsLuaTest {
protected:
    // The Lua array of {x, y} tables in the global `name`, as points.
    std::vector<cc::Vec2> pointsOf(const char* name)
    {
        std::vector<cc::Vec2> out;
        // A global that is not a table leaves the result empty, so a script that failed to set it
        // shows up as a size or value mismatch in the caller.
        lua_getglobal(L, name);
        if (lua_istable(L, -1)) {
            for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
                // Each element must itself be a table with x and y. Once x has been pushed, the
                // element sits at -2, which is why y is read from there; then x is at -2 and y at
                // -1. Popping three values brings the list back to the top for the next index.
                lua_rawgeti(L, -1, i);
                lua_getfield(L, -1, "x");
                lua_getfield(L, -2, "y");
                out.emplace_back(float(lua_tonumber(L, -2)), float(lua_tonumber(L, -1)));
                lua_pop(L, 3);
            }
        }
        // This empties the whole stack, not just the global pushed here, so a caller must not keep
        // values of its own on it across the call.
        lua_settop(L, 0);
        return out;
    }
};

// Checks the order in which the module registers, its classes with their bases, the functions it
// adds to classes of other families, and its constants.
TEST_F(PwWorldTest, ModuleRegistersInItsSlotsWithTheWorldAndItsAdditions)
{
    const std::vector<std::string> modules = cc::LuaStack::moduleNames();
    // Gives the position of a module in the list, or the list's size when the name is absent. The
    // assertion below therefore rules out a missing "physics" before its position is compared.
    auto at = [&](const char* name) { return std::find(modules.begin(), modules.end(), name) - modules.begin(); };
    ASSERT_LT(at("physics"), long(modules.size()));
    // The manual part must follow directly, since it adds functions to classes that the first part
    // has registered.
    EXPECT_EQ(at("physics") + 1, at("physics manual"));
    EXPECT_LT(at("cc"), at("physics"));
    EXPECT_LT(at("physics manual"), at("LuaObjcBridge"));

    // The module's thirty classes, each under `cc` with its base.
    const char* classes[][2] = {
        {"cc.PhysicsBody", "cc.Ref"},
        {"cc.PhysicsWorld", "tolua_commonclass"},
        {"cc.PhysicsJoint", "tolua_commonclass"},
        {"cc.PhysicsJointLimit", "cc.PhysicsJoint"},
        {"cc.PhysicsJointFixed", "cc.PhysicsJoint"},
        {"cc.EventListenerPhysicsContact", "cc.EventListenerCustom"},
        {"cc.EventListenerPhysicsContactWithGroup", "cc.EventListenerPhysicsContact"},
        {"cc.PhysicsShape", "cc.Ref"},
        {"cc.PhysicsShapePolygon", "cc.PhysicsShape"},
        {"cc.PhysicsShapeBox", "cc.PhysicsShapePolygon"},
        {"cc.PhysicsJointMotor", "cc.PhysicsJoint"},
        {"cc.PhysicsJointRatchet", "cc.PhysicsJoint"},
        {"cc.PhysicsJointDistance", "cc.PhysicsJoint"},
        {"cc.PhysicsShapeCircle", "cc.PhysicsShape"},
        {"cc.PhysicsShapeEdgePolygon", "cc.PhysicsShape"},
        {"cc.PhysicsJointPin", "cc.PhysicsJoint"},
        {"cc.PhysicsContactPreSolve", "tolua_commonclass"},
        {"cc.PhysicsDebugDraw", "tolua_commonclass"},
        {"cc.PhysicsShapeEdgeChain", "cc.PhysicsShape"},
        {"cc.PhysicsShapeEdgeSegment", "cc.PhysicsShape"},
        {"cc.PhysicsJointGear", "cc.PhysicsJoint"},
        {"cc.PhysicsContact", "cc.EventCustom"},
        {"cc.EventListenerPhysicsContactWithBodies", "cc.EventListenerPhysicsContact"},
        {"cc.PhysicsJointRotarySpring", "cc.PhysicsJoint"},
        {"cc.PhysicsContactPostSolve", "tolua_commonclass"},
        {"cc.PhysicsJointGroove", "cc.PhysicsJoint"},
        {"cc.PhysicsShapeEdgeBox", "cc.PhysicsShapeEdgePolygon"},
        {"cc.PhysicsJointRotaryLimit", "cc.PhysicsJoint"},
        {"cc.PhysicsJointSpring", "cc.PhysicsJoint"},
        {"cc.EventListenerPhysicsContactWithShapes", "cc.EventListenerPhysicsContact"},
    };
    for (auto& c : classes) {
        // Two views are checked: the registered class with its base, and the table a script
        // reaches through cc. Skipping three characters drops the "cc." prefix, so
        // "cc.PhysicsBody" is evaluated as type(cc.PhysicsBody).
        ClassShape shape = classShape(c[0]);
        EXPECT_TRUE(shape.registered) << c[0];
        EXPECT_EQ(shape.base, c[1]) << c[0];
        EXPECT_EQ(eval(std::string("type(cc.") + (c[0] + 3) + ")"), "table") << c[0];
    }

    EXPECT_TRUE(classIs("cc.PhysicsWorld", "tolua_commonclass",
                        "setGravity getAllBodies getDebugDrawMask setSubsteps setAutoStep addJoint removeAllJoints "
                        "isAutoStep removeBody removeJoint getShapes step setDebugDrawMask getGravity setUpdateRate "
                        "getSubsteps getSpeed getUpdateRate removeAllBodies setSpeed getShape getBody "
                        "getScene rayCast queryRect queryPoint"));
    // This class is registered with no functions of its own; scripts can see the type but get
    // nothing to call on it here.
    EXPECT_TRUE(classIs("cc.PhysicsDebugDraw", "tolua_commonclass", ""));

    // The additions to the classes of the other families.
    const char* additions[][2] = {
        {"cc.PhysicsBody", "getJoints"},          {"cc.PhysicsBody", "createPolygon"},
        {"cc.PhysicsBody", "createEdgeChain"},    {"cc.PhysicsBody", "createEdgePolygon"},
        {"cc.PhysicsShape", "recenterPoints"},    {"cc.PhysicsShape", "getPolyonCenter"},
        {"cc.PhysicsShapeBox", "getPoints"},      {"cc.PhysicsShapeEdgeBox", "getPoints"},
        {"cc.PhysicsShapePolygon", "getPoints"},  {"cc.PhysicsShapePolygon", "create"},
        {"cc.PhysicsShapePolygon", "calculateArea"}, {"cc.PhysicsShapePolygon", "calculateMoment"},
        {"cc.PhysicsShapeEdgePolygon", "getPoints"}, {"cc.PhysicsShapeEdgePolygon", "create"},
        {"cc.PhysicsShapeEdgeChain", "getPoints"}, {"cc.PhysicsShapeEdgeChain", "create"},
        {"cc.EventListenerPhysicsContact", "registerScriptHandler"},
    };
    for (auto& a : additions) {
        // Only presence is asked for here, so the other functions of these classes can change
        // without touching this test.
        ClassShape shape = classShape(a[0]);
        EXPECT_TRUE(std::find(shape.functions.begin(), shape.functions.end(), a[1]) != shape.functions.end())
            << a[0] << ":" << a[1];
    }
    // The subclasses of the listener inherit its handler registration.
    EXPECT_EQ(eval("cc.EventListenerPhysicsContactWithGroup.registerScriptHandler == "
                   "cc.EventListenerPhysicsContact.registerScriptHandler"),
              "true");

    // The values are joined without spaces: 0, 1, 2, 4 and 7. The three kinds are single bits, and
    // 7 is 1 + 2 + 4, all of them set.
    EXPECT_EQ(eval("cc.PhysicsWorld.DEBUGDRAW_NONE .. cc.PhysicsWorld.DEBUGDRAW_SHAPE .. cc.PhysicsWorld.DEBUGDRAW_JOINT "
                   ".. cc.PhysicsWorld.DEBUGDRAW_CONTACT .. cc.PhysicsWorld.DEBUGDRAW_ALL"),
              "01247");
    // The constant must be a real infinity and not a large float maximum, which would be far below
    // 1e308.
    EXPECT_EQ(eval("PHYSICS_INFINITY == math.huge and PHYSICS_INFINITY > 1e308"), "true");
}

// Pins the texts of wrong calls on the world, the point list functions and the listener, then
// checks that a wrong receiver is refused.
TEST_F(PwWorldTest, ErrorTexts)
{
    // box serves as an object of the wrong class as well as a source of shapes, and listener is
    // needed for the hand-written registration.
    ASSERT_EQ(run("box = addBox(100, 100) listener = cc.EventListenerPhysicsContact:create()"), "");
    // A count text can name a count that looks right: removeBody({}) reports 1 with 1 expected,
    // because a table fits none of the accepted argument kinds. removeAllJoints('x') has one form
    // for its single argument and so reports invalid arguments. registerScriptHandler words its
    // text differently, without the class name and with a newline at the end.
    const struct {
        const char* code;
        std::string text;
    } cases[] = {
        {"world:setGravity('up')", invalidArgs("lua_cc_physics_PhysicsWorld_setGravity")},
        {"world:setGravity()", countText(kMethodCount, "cc.PhysicsWorld:setGravity", 0, 1)},
        {"world:getGravity(1)", countText(kMethodCount, "cc.PhysicsWorld:getGravity", 1, 0)},
        {"world:step('soon')", invalidArgs("lua_cc_physics_PhysicsWorld_step")},
        {"world:addJoint(nil)", invalidArgs("lua_cc_physics_PhysicsWorld_addJoint")},
        {"world:addJoint(box)", invalidArgs("lua_cc_physics_PhysicsWorld_addJoint")},
        {"world:removeBody({})", countText(kMethodCount, "cc.PhysicsWorld:removeBody", 1, 1)},
        {"world:removeBody()", countText(kMethodCount, "cc.PhysicsWorld:removeBody", 0, 1)},
        {"world:removeAllJoints(true, true)", countText(kMethodCount, "cc.PhysicsWorld:removeAllJoints", 2, 0)},
        {"world:removeAllJoints('x')", invalidArgs("lua_cc_physics_PhysicsWorld_removeAllJoints")},
        {"world:removeJoint()", countText(kMethodCount, "cc.PhysicsWorld:removeJoint", 0, 1)},
        {"world:removeJoint(nil)", invalidArgs("lua_cc_physics_PhysicsWorld_removeJoint")},
        {"world:getScene(1)", countText(kMethodCount, "cc.PhysicsWorld:getScene", 1, 0)},
        {"world:queryPoint(print)", countText(kMethodCount, "cc.PhysicsWorld:queryPoint", 1, 3)},
        {"world:queryRect(print)", countText(kMethodCount, "cc.PhysicsWorld:queryRect", 1, 3)},
        {"world:rayCast(print, {x = 0, y = 0})", countText(kMethodCount, "cc.PhysicsWorld:rayCast", 2, 4)},
        {"cc.PhysicsBody:createPolygon()", countText(kStaticCount, "cc.PhysicsBody:createPolygon", 0, 2)},
        {"cc.PhysicsBody:createEdgeChain({}, {}, 1, 2)", countText(kStaticCount, "cc.PhysicsBody:createEdgeChain", 4, 2)},
        {"cc.PhysicsShape:recenterPoints()", countText(kStaticCount, "cc.PhysicsShape:recenterPoints", 0, 2)},
        {"cc.PhysicsShapePolygon:calculateMoment(1)", countText(kStaticCount, "cc.PhysicsShapePolygon:calculateMoment", 1, 3)},
        {"box:getFirstShape():getPoints(1)", countText(kMethodCount, "cc.PhysicsShapeBox:getPoints", 1, 1)},
        {"listener:registerScriptHandler(print)", "'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;

    // Receivers are checked: another class, a plain table or nil is an
    // error, never a call on the wrong object.
    for (const char* code : {"cc.PhysicsWorld.getGravity(box)", "cc.PhysicsWorld.getGravity({})", "cc.PhysicsWorld.getGravity()",
                             "cc.PhysicsWorld.queryPoint(box, print, {x = 0, y = 0})",
                             "cc.EventListenerPhysicsContact.registerScriptHandler(box, print, 53)",
                             "cc.PhysicsShapeBox.getPoints(box, nil)"})
        EXPECT_NE(errorOf(code), "") << code;
}

// Runs the setters, getters and lookups in one script that stores its findings in r, then compares
// them one by one from C++.
TEST_F(PwWorldTest, WorldSettersGettersAndBodies)
{
    // The order of the calls matters. Each refused value follows an accepted one, so the getter
    // shows whether the old value was kept: a speed of -1 after 2, an update rate of 0 after 3.
    // The bodies are removed in three ways: by a number as tag, by a string that reads as a
    // number, and by the body itself.
    ASSERT_EQ(run(R"(
        r = {}
        r.scene = rawequal(world:getScene(), scene) and tolua.type(world:getScene())
        r.sameWorld = rawequal(scene:getPhysicsWorld(), world)
        r.empty = #world:getAllBodies()
        r.noBody = world:getBody(99) == nil
        r.noShape = world:getShape({x = 500, y = 500}) == nil
        world:setGravity({x = 1, y = -20})
        local g = world:getGravity()
        r.gravity = g.x .. "," .. g.y
        world:setSpeed(2) world:setSpeed(-1) r.speed = world:getSpeed()
        world:setSpeed(0) r.speed0 = world:getSpeed()
        world:setUpdateRate(3) world:setUpdateRate(0) r.rate = world:getUpdateRate()
        world:setSubsteps(4) r.substeps = world:getSubsteps()
        world:setAutoStep(true) r.auto = world:isAutoStep() world:setAutoStep(false)
        world:setDebugDrawMask(-1) r.maskAll = world:getDebugDrawMask()
        world:setDebugDrawMask(4294967295) r.maskHuge = world:getDebugDrawMask()
        world:setDebugDrawMask(cc.PhysicsWorld.DEBUGDRAW_NONE)
        local a = addBox(100, 300) a:setTag(3)
        local b = addBox(200, 300) b:setTag(4)
        local c = addBox(300, 300) c:setTag(5)
        r.count = #world:getAllBodies()
        r.byTag = rawequal(world:getBody(4), b)
        local shapes = world:getShapes({x = 100, y = 300})
        r.shapes = #shapes .. tolua.type(shapes[1])
        r.shape = rawequal(world:getShape({x = 200, y = 300}):getBody(), b)
        world:removeBody(3)
        world:removeBody("4")
        r.afterTags = #world:getAllBodies()
        world:removeBody(c)
        r.afterBody = #world:getAllBodies()
    )"),
              "");
    // The and yields the class name only if getScene gave back the very userdata held in scene;
    // otherwise the text would be false.
    EXPECT_EQ(eval("r.scene"), "cc.Scene");
    EXPECT_EQ(eval("r.sameWorld"), "true");
    EXPECT_EQ(eval("r.empty"), "0");
    // A tag that no body has and a point that no shape covers both give nil rather than an error.
    EXPECT_EQ(eval("r.noBody and r.noShape"), "true");
    EXPECT_EQ(eval("r.gravity"), "1,-20");
    // The negative speed was ignored and 2 kept, while 0 is accepted as a value of its own.
    EXPECT_EQ(eval("r.speed .. ' ' .. r.speed0"), "2 0");
    EXPECT_EQ(eval("r.rate"), "3");
    EXPECT_EQ(eval("r.substeps"), "4");
    EXPECT_EQ(eval("r.auto"), "true");
    // -1 passes through as it is. 4294967295 is beyond a signed 32-bit integer and is held at the
    // largest one, 2147483647; it does not wrap round to -1.
    EXPECT_EQ(eval("r.maskAll .. ' ' .. r.maskHuge"), "-1 2147483647");
    EXPECT_EQ(eval("r.count"), "3");
    EXPECT_EQ(eval("r.byTag"), "true");
    // The number of shapes at the point is joined to the class of the first one, so the leading 1
    // is the count.
    EXPECT_EQ(eval("r.shapes"), "1cc.PhysicsShapeBox");
    EXPECT_EQ(eval("r.shape"), "true");
    // Tags 3 and 4 are gone, which leaves c; removing c itself then leaves none.
    EXPECT_EQ(eval("r.afterTags"), "1");
    EXPECT_EQ(eval("r.afterBody"), "0");
}

// Checks how many shapes each callback sees, what it is given, how its result steers the query,
// and that no function stays held afterwards.
TEST_F(PwWorldTest, QueriesAndRayCastCallTheFunctionPerShapeAndReleaseIt)
{
    // With sides of 20, a covers x 90 to 110 and y 190 to 210, and b covers x 390 to 410 and y 490
    // to 510. The numbers expected below follow from these edges.
    ASSERT_EQ(run(R"(
        a = addBox(100, 200, 20) a:setTag(1)
        b = addBox(400, 500, 20) b:setTag(2)
        everywhere = {x = 0, y = 0, width = 960, height = 640}
    )"),
              "");
    // Taken after the set-up and before the first query, so any difference later comes from the
    // callbacks themselves.
    const int held = heldFunctions();
    // The first function returns nothing, which stops the query after one shape; the second
    // returns true and so sees both. The calls with "here" and 7 in place of a point give no
    // values and do not raise, and their functions are not run. select('#') is used because it
    // tells no value apart from a nil.
    ASSERT_EQ(run(R"(
        first = {}
        world:queryRect(function(w, shape) first[#first + 1] = shape:getBody():getTag() sameWorld = rawequal(w, world) end, everywhere)
        all = {}
        world:queryRect(function(w, shape) all[#all + 1] = tolua.type(shape) return true end, everywhere)
        atPoint = {}
        world:queryPoint(function(w, shape) atPoint[#atPoint + 1] = shape:getBody():getTag() return true end, {x = 405, y = 495})
        nothing = 0
        world:queryPoint(function() nothing = nothing + 1 return true end, {x = 700, y = 100})
        hits = {}
        world:rayCast(function(w, info) hits[#hits + 1] = info return true end, {x = 0, y = 200}, {x = 960, y = 200})
        failing = select('#', world:queryPoint(function() error("never") end, "here"))
        failingRay = select('#', world:rayCast(function() end, {x = 0, y = 0}, 7))
        -- A function that raises counts as false: the query stops.
        raised = 0
        world:queryRect(function() raised = raised + 1 error("boom") end, everywhere)
    )"),
              "");
    // Covers every way out of a query above: run to the end, stopped early, refused for a bad
    // argument, and ended by an error in the callback.
    EXPECT_EQ(heldFunctions(), held);
    // Which box comes first is not fixed by the query, so the number of calls is checked and not
    // the tag.
    EXPECT_EQ(eval("#first .. ' ' .. tostring(sameWorld)"), "1 true");
    EXPECT_EQ(eval("#all .. all[1] .. all[2]"), "2cc.PhysicsShapeBoxcc.PhysicsShapeBox");
    // The point (405, 495) lies inside b, whose tag is 2, and outside a.
    EXPECT_EQ(eval("#atPoint .. ':' .. atPoint[1]"), "1:2");
    EXPECT_EQ(eval("nothing"), "0");
    EXPECT_EQ(eval("failing .. ' ' .. failingRay"), "0 0");
    EXPECT_EQ(eval("raised"), "1");
    // An assertion and not an expectation, because the lines below index hits[1] and convert its
    // fields to numbers.
    ASSERT_EQ(eval("#hits"), "1");
    EXPECT_EQ(eval("hits[1].shape:getBody():getTag()"), "1");
    EXPECT_EQ(eval("hits[1].start.x .. ',' .. hits[1].start.y .. ' ' .. hits[1].ended.x .. ',' .. hits[1].ended.y"),
              "0,200 960,200");
    // The ray runs along y = 200 from x = 0 and meets the left side of a at 100 - 10 = 90.
    EXPECT_NEAR(std::stod(eval("hits[1].contact.x")), 90.0, 1e-3);
    // The fraction is measured along the whole ray: 90 of 960 is 0.09375.
    EXPECT_NEAR(std::stod(eval("hits[1].fraction")), 90.0 / 960.0, 1e-5);
    // The normal points back towards the start of the ray, out of the side that was hit.
    EXPECT_EQ(eval("hits[1].normal.x .. ',' .. hits[1].normal.y"), "-1,0");
}

// Covers the functions that take or give lists of points: what they log, compute, default to and
// return when a list cannot be converted.
TEST_F(PwWorldTest, PointListFunctions)
{
    // A list that gives no points is logged under the binding's name.
    {
        // The capture lives in its own block so that it ends before the rest of the test. It is
        // cleared between calls, so each check sees the lines of one call.
        corvid::test::LogCapture log;
        // The script itself succeeds: a bad list is reported in the log and does not raise a Lua
        // error.
        ASSERT_EQ(run("cc.PhysicsBody:createEdgeChain('chain')"), "");
        EXPECT_TRUE(log.contains("Function: lua_cc_physics_PhysicsBody_createEdgeChain")) << log.lines().size();
        EXPECT_TRUE(log.contains("Invalid Native Object"));
        log.clear();
        ASSERT_EQ(run("cc.PhysicsShapePolygon:calculateArea({})"), "");
        EXPECT_TRUE(log.contains("Function: lua_cc_physics_PhysicsShapePolygon_calculateArea"));
        log.clear();
        // The counterpart with a proper triangle shows that the message comes from the list and
        // not from each call.
        ASSERT_EQ(run("cc.PhysicsShapePolygon:calculateArea({{x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}})"), "");
        EXPECT_FALSE(log.contains("Invalid Native Object"));
    }
    // The four objects read from C++ further down are retained, so they outlive any draining of
    // the pool until the release at the end. The shapes used for their points alone need no
    // retain, as their points are copied into Lua tables within the same expression.
    ASSERT_EQ(run(R"(
        square = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}}
        pentagon = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 5, y = 3}, {x = 2, y = 5}, {x = -1, y = 3}}
        recentred = cc.PhysicsShape:recenterPoints(square)
        moved = cc.PhysicsShape:recenterPoints(square, {x = 10, y = 10})
        centre = cc.PhysicsShape:getPolyonCenter(square)
        area = cc.PhysicsShapePolygon:calculateArea(square)
        moment = cc.PhysicsShapePolygon:calculateMoment(3, square)
        body = cc.PhysicsBody:createPolygon(pentagon)
        body:retain()
        bodyMaterial = cc.PhysicsBody:createPolygon(pentagon, {density = 2, restitution = 0.25, friction = 0.75}, {x = 1, y = 1})
        bodyMaterial:retain()
        chain = cc.PhysicsBody:createEdgeChain(pentagon, {density = 1}, 3)
        chain:retain()
        polygonShape = cc.PhysicsShapePolygon:create(pentagon)
        polygonShape:retain()
        polygonPoints = polygonShape:getPoints()
        boxPoints = cc.PhysicsShapeBox:create({width = 4, height = 2}):getPoints()
        edgeBoxPoints = cc.PhysicsShapeEdgeBox:create({width = 4, height = 2}):getPoints()
        edgePolygonPoints = cc.PhysicsShapeEdgePolygon:create(square, {}, 2):getPoints()
        edgeChainPoints = cc.PhysicsShapeEdgeChain:create(pentagon):getPoints()
        -- Conversion failures give no value at all.
        none = {select('#', cc.PhysicsBody:createPolygon("square")),
                select('#', cc.PhysicsBody:createPolygon({1, 2, 3})),
                select('#', cc.PhysicsBody:createPolygon(square, "material")),
                select('#', cc.PhysicsShapePolygon:calculateMoment("heavy", square)),
                select('#', cc.PhysicsShapePolygon:create(square, {}, "offset")),
                select('#', cc.PhysicsShape:getPolyonCenter(nil))}
        emptyCount = select('#', cc.PhysicsBody:createPolygon({}))
        emptyBody = cc.PhysicsBody:createPolygon({})
        emptyShapes = emptyBody and #emptyBody:getShapes()
    )"),
              "");
    const std::vector<cc::Vec2> recentred = pointsOf("recentred");
    // The centre of the square is (1, 1), so recentring takes that away from each point: (0, 0)
    // becomes (-1, -1).
    EXPECT_EQ(recentred, (std::vector<cc::Vec2>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
    // The offset is added after recentring: (0, 0) goes to (-1, -1) and then to (9, 9).
    EXPECT_EQ(pointsOf("moved"), (std::vector<cc::Vec2>{{9, 9}, {11, 9}, {11, 11}, {9, 11}}));
    EXPECT_EQ(eval("centre.x .. ',' .. centre.y"), "1,1");
    EXPECT_EQ(eval("area"), "4");
    const cc::Vec2 square[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // The expected value comes from the engine with the same mass and points, so this tests the
    // passing of the arguments and the point count, not the formula.
    EXPECT_FLOAT_EQ(std::stof(eval("moment")), cc::PhysicsShapePolygon::calculateMoment(3, square, 4));

    // Defaults: the body material {0.1, 0.5, 0.5} and the shape material
    // {0, 0.5, 0.5}; given materials and offsets reach the shapes.
    auto* body = globalObject<cc::PhysicsBody>("body");
    // Stops here on a null, since the next lines go through the pointer.
    ASSERT_NE(nullptr, body);
    ASSERT_EQ(1u, body->getShapes().size());
    const cc::PhysicsMaterial m = body->getFirstShape()->getMaterial();
    EXPECT_FLOAT_EQ(0.1f, m.density);
    EXPECT_FLOAT_EQ(0.5f, m.restitution);
    EXPECT_FLOAT_EQ(0.5f, m.friction);
    auto* bodyMaterial = globalObject<cc::PhysicsBody>("bodyMaterial");
    ASSERT_NE(nullptr, bodyMaterial);
    // These values differ from the defaults, so a material table that was ignored would show.
    EXPECT_FLOAT_EQ(2.0f, bodyMaterial->getFirstShape()->getMaterial().density);
    EXPECT_FLOAT_EQ(0.75f, bodyMaterial->getFirstShape()->getMaterial().friction);
    auto* chain = globalObject<cc::PhysicsBody>("chain");
    ASSERT_NE(nullptr, chain);
    ASSERT_EQ(1u, chain->getShapes().size());
    // The cast relies on createEdgeChain making an edge chain as the body's one shape, whose count
    // was asserted just above. All five corners of the pentagon must arrive.
    EXPECT_EQ(5, static_cast<cc::PhysicsShapeEdgeChain*>(chain->getFirstShape())->getPointsCount());
    auto* polygonShape = globalObject<cc::PhysicsShape>("polygonShape");
    ASSERT_NE(nullptr, polygonShape);
    // A shape made on its own starts with density 0, unlike the 0.1 of a shape made through a
    // body.
    EXPECT_FLOAT_EQ(0.0f, polygonShape->getMaterial().density);
    EXPECT_FLOAT_EQ(0.5f, polygonShape->getMaterial().friction);

    EXPECT_EQ(pointsOf("polygonPoints").size(), 5u);
    // A box of 4 by 2 reaches 2 and 1 from its centre. The order is part of the check: bottom
    // left, top left, top right, bottom right.
    EXPECT_EQ(pointsOf("boxPoints"), (std::vector<cc::Vec2>{{-2, -1}, {-2, 1}, {2, 1}, {2, -1}}));
    EXPECT_EQ(pointsOf("edgeBoxPoints").size(), 4u);
    EXPECT_EQ(pointsOf("edgePolygonPoints").size(), 4u);
    EXPECT_EQ(pointsOf("edgeChainPoints").size(), 5u);
    // Each of the six failed calls returned zero values. A nil would have counted as 1.
    EXPECT_EQ(eval("table.concat(none, ',')"), "0,0,0,0,0,0");
    // No points: the engine was called with none and made no shape.
    EXPECT_EQ(eval("emptyCount .. ' ' .. tostring(emptyShapes)"), "1 0");
    // Pairs with the four retains in the script above.
    run("body:release() bodyMaterial:release() chain:release() polygonShape:release()");
}

// Follows one contact from begin to separate, then checks that solve records die with their
// handler and that the begin handler's result decides the collision.
TEST_F(PwWorldTest, ContactHandlersArriveInOrderAndABeginVetoStopsTheCollision)
{
    // The box is 20 high with its centre at 112, so it starts 2 above the edge and soon touches
    // it. The mask -1 sets every bit, so both sides ask for contact events. note logs a name the
    // first time it is seen and counts each call, which keeps the log short although the solve
    // handlers run repeatedly. Kinds 53 to 56 are begin, preSolve, postSolve and separate.
    // Removing the box while it rests brings the separate.
    ASSERT_EQ(run(R"(
        ground = addGround(100)
        box = addBox(480, 112, 20)
        box:setTag(7)
        ground:setContactTestBitmask(-1)
        box:setContactTestBitmask(-1)
        log, seen, counts = {}, {}, {}
        local function note(name)
            if not seen[name] then seen[name] = true log[#log + 1] = name end
            counts[name] = (counts[name] or 0) + 1
            lastPhase = name
        end
        listener = cc.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function(contact)
            note("begin") contactType = tolua.type(contact) return true end, 53)
        listener:registerScriptHandler(function(contact, solve)
            note("preSolve") preType = tolua.type(solve) keptPre = solve return true end, 54)
        listener:registerScriptHandler(function(contact, solve)
            note("postSolve") postType = tolua.type(solve) keptPost = solve
            friction = solve:getFriction() end, 55)
        listener:registerScriptHandler(function(contact) note("separate") end, 56)
        scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
        steps(30)
        world:removeBody(7)
        steps(1)
    )"),
              "");
    EXPECT_EQ(eval("table.concat(log, ' ')"), "begin preSolve postSolve separate");
    // The last call was separate, and both begin and separate came once, whatever the number of
    // steps in between.
    EXPECT_EQ(eval("lastPhase .. counts.begin .. counts.separate"), "separate11");
    // The solve handlers repeat while the shapes touch. The exact number depends on the step of
    // the first touch, so a lower bound is used.
    EXPECT_GT(std::stoi(eval("counts.preSolve")), 5);
    EXPECT_EQ(eval("contactType .. ' ' .. preType .. ' ' .. postType"),
              "cc.PhysicsContact cc.PhysicsContactPreSolve cc.PhysicsContactPostSolve");
    EXPECT_NEAR(std::stod(eval("friction")), 0.25, 1e-6); // both shapes' 0.5, multiplied
    // Solve records kept past their handler read as destroyed.
    EXPECT_EQ(eval("tolua.isnull(keptPre) and tolua.isnull(keptPost)"), "true");
    // The record belongs to the engine and is valid during its handler; afterwards each use must
    // raise and not reach freed memory.
    EXPECT_NE(errorOf("keptPre:setFriction(1)"), "");
    EXPECT_NE(errorOf("keptPost:getFriction()"), "");
    EXPECT_NE(errorOf("keptPre:ignore()"), "");

    // What the begin handler gives decides whether the box lands.
    const struct {
        // The result is not judged by Lua's own rule, under which 0 is true: here 0 vetoes the
        // collision and 1 allows it. Returning nil or raising an error also vetoes.
        const char* handler;
        bool lands;
    } cases[] = {
        {"return true", true},   {"return 1", true},           {"return false", false},
        {"return nil", false},   {"return 0", false},          {"error('veto by error')", false},
    };
    for (const auto& c : cases) {
        // The old listeners go first, so that clearing the scene cannot call a handler of the
        // previous round. The box starts at 150, with its lower side 40 above the edge, and has 90
        // steps to land or fall through.
        ASSERT_EQ(run(std::string(R"(
            scene:getEventDispatcher():removeAllEventListeners()
            scene:removeAllChildren()
            ground = addGround(100) ground:setContactTestBitmask(-1)
            box = addBox(480, 150, 20) box:setContactTestBitmask(-1)
            listener = cc.EventListenerPhysicsContact:create()
            listener:registerScriptHandler(function() )") +
                          c.handler + R"( end, 53)
            scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
            steps(90)
            landedY = box:getPosition().y
        )"),
                  "")
            << c.handler;
        const double y = std::stod(eval("landedY"));
        // A landed box rests with its centre at 100 + 10 = 110. A centre below 90 means that even
        // its top has passed the edge, so the two results cannot be confused.
        if (c.lands)
            EXPECT_NEAR(y, 110, 1.0) << c.handler;
        else
            EXPECT_LT(y, 90) << c.handler;
    }
}

// Counts the functions held for a listener while its handler is set, replaced, given under bad
// kinds, and finally dropped with the listener.
TEST_F(PwWorldTest, ContactHandlersAreReplacedAndReleased)
{
    // Retained because the listener is used over several scripts and joins a dispatcher only near
    // the end.
    ASSERT_EQ(run("listener = cc.EventListenerPhysicsContact:create() listener:retain()"), "");
    const int held = heldFunctions();
    ASSERT_EQ(run(R"(
        calls = ""
        listener:registerScriptHandler(function() calls = calls .. "f" return true end, 53)
    )"),
              "");
    // Two ids for the function: the listener's record and its callback's own
    // (which a copy of the listener copies under a new id).
    EXPECT_EQ(heldFunctions(), held + 2);
    // The count stays level because the two ids of the first function are given up as the second
    // takes its place.
    ASSERT_EQ(run(R"(listener:registerScriptHandler(function() calls = calls .. "g" return true end, 53))"), "");
    EXPECT_EQ(heldFunctions(), held + 2); // f released
    // Valid kinds run from 53 to 56, so 52 and 57 test both borders; the rest are far off, not a
    // number, or out of range. None raises an error, and none leaves its function held.
    for (const char* kind : {"57", "52", "0", "'x'", "1e12", "0/0"}) {
        ASSERT_EQ(run(std::string("listener:registerScriptHandler(function() end, ") + kind + ")"), "") << kind;
        EXPECT_EQ(heldFunctions(), held + 2) << kind;
    }
    ASSERT_EQ(run(R"(
        ground = addGround(100) ground:setContactTestBitmask(-1)
        box = addBox(480, 112, 20) box:setContactTestBitmask(-1)
        scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
        steps(30)
    )"),
              "");
    // The replaced function was not called, and the new one ran once: begin comes when the touch
    // starts and is not repeated while the box rests.
    EXPECT_EQ(eval("calls"), "g");
    // The listener's death releases its handler.
    ASSERT_EQ(run("scene:getEventDispatcher():removeEventListener(listener) listener:release() listener = nil"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(heldFunctions(), held);
}

// Keeps a Lua reference to a world past the death of its scene and checks that each use raises an
// error.
TEST_F(PwWorldTest, ADestroyedWorldIsAnErrorNotACrash)
{
    // The scene owns its world, so releasing the scene ends both. oldWorld remains as the one name
    // for the dead userdata.
    ASSERT_EQ(run("oldWorld = world addBox(100, 100) scene:release() scene = nil world = nil"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(oldWorld)"), "true");
    // Two of the calls below pass a function. They must fail without keeping it, so the count is
    // compared again after the loop.
    const int held = heldFunctions();
    for (const char* code : {"oldWorld:getGravity()", "oldWorld:step(1)", "oldWorld:getAllBodies()", "oldWorld:getScene()",
                             "oldWorld:queryPoint(print, {x = 0, y = 0})", "oldWorld:rayCast(print, {x = 0, y = 0}, {x = 1, y = 1})",
                             "oldWorld:removeAllBodies()", "oldWorld:setDebugDrawMask(-1)"})
        EXPECT_NE(errorOf(code), "") << code;
    EXPECT_EQ(heldFunctions(), held);
}

// Sends NaN, infinite-sized, negative and degenerate values through the bindings and then asks for
// an ordinary simulation.
TEST_F(PwWorldTest, HostileNumbersAreRefusedOrHarmless)
{
    ASSERT_EQ(run("ground = addGround(100) box = addBox(480, 300, 20)"), "");
    // The last script must stay last: it sets gravity and speed back to ordinary values, as
    // earlier ones may have been stored. The two ray casts cover an end that is not finite as a
    // float and a ray of zero length.
    for (const char* code : {"world:step(0/0)", "world:step(-1)", "world:step(1e300)", "world:setSpeed(0/0)",
                             "world:setUpdateRate(-5)", "world:setSubsteps(-1)", "world:setGravity({x = 0/0, y = 1e300})",
                             "world:getShapes({x = 0/0, y = 0/0})", "world:getShape({x = 1e300, y = -1e300})",
                             "world:queryRect(print, {x = 0/0, y = 0, width = -1, height = 1e300})",
                             "world:rayCast(function() return true end, {x = 0/0, y = 0}, {x = 1e300, y = 0})",
                             "world:rayCast(function() return true end, {x = 5, y = 5}, {x = 5, y = 5})",
                             "world:getBody(1e300)", "world:removeBody(-1e300)", "world:setDebugDrawMask(0/0)",
                             "cc.PhysicsShape:recenterPoints({{x = 0/0, y = 1e300}})",
                             "cc.PhysicsShapePolygon:calculateArea({{x = 1e300, y = 0}, {x = 0, y = 1e300}, {x = 0, y = 0}})",
                             "cc.PhysicsBody:createPolygon({{x = 0/0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}})",
                             "cc.PhysicsShapeEdgeChain:create({{x = 0, y = 0}}, {}, 0/0)",
                             "world:setGravity({x = 0, y = -98}) world:setSpeed(1) steps(2)"})
        run(code); // whatever the text, the process goes on
    EXPECT_EQ(run("steps(2) y = box:getPosition().y"), "");
    // NaN is the one number that differs from itself, so this shows that no bad value reached the
    // position of the box.
    EXPECT_EQ(eval("y == y"), "true");
}

// Boxes dropped on an edge from Lua move, step by step, exactly as the same
// world driven from C++.
TEST_F(PwWorldTest, BoxesDroppedFromLuaMoveAsTheSameWorldDrivenFromCpp)
{
    // The script below repeats these two numbers as literals, 0 to 5 and 1 to 400, so they have to
    // be changed together.
    const int boxes = 6;
    const int stepsCount = 400;
    // Positions are stored step by step and, within a step, box by box. The boxes are 40 apart and
    // 20 wide, so they fall without touching one another. Each starts 30 higher than the one
    // before, from 200 to 350, which spreads the landings over different steps.
    ASSERT_EQ(run(R"(
        addGround(100)
        local bodies = {}
        for i = 0, 5 do bodies[#bodies + 1] = addBox(100 + 40 * i, 200 + 30 * i, 20) end
        track = {}
        for s = 1, 400 do
            world:step(1 / 60)
            for _, b in ipairs(bodies) do track[#track + 1] = b:getPosition() end
        end
    )"),
              "");
    // Positions pass from float to Lua's double and back, which loses nothing, so the comparison
    // below sees the engine's own values.
    const std::vector<cc::Vec2> lua = pointsOf("track");
    // 6 boxes over 400 steps make 2400 points. The check comes first because the loops below index
    // the list without testing its bounds.
    ASSERT_EQ(lua.size(), size_t(boxes * stepsCount));

    // The second world is built in the same order as the first, the edge and then the boxes from
    // left to right, since the order of bodies can affect the solver's results.
    cc::Scene* scene = cc::Scene::createWithPhysics();
    ASSERT_NE(nullptr, scene);
    // A created scene is autoreleased, so it is retained for the length of the test and released
    // at its end.
    scene->retain();
    cc::PhysicsWorld* world = scene->getPhysicsWorld();
    // The world must move through the explicit steps alone, or its count of steps would differ
    // from the Lua run.
    world->setAutoStep(false);
    // The node gets its position and body first and joins the scene last, so the body enters the
    // world already in place.
    auto add = [&](cc::PhysicsBody* body, const cc::Vec2& at) {
        cc::Node* node = cc::Node::create();
        node->setPosition(at);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return body;
    };
    add(cc::PhysicsBody::createEdgeSegment(cc::Vec2(0, 100), cc::Vec2(960, 100)), cc::Vec2::ZERO);
    std::vector<cc::PhysicsBody*> bodies;
    for (int i = 0; i < boxes; ++i)
        bodies.push_back(add(cc::PhysicsBody::createBox(cc::Size(20, 20)), cc::Vec2(100 + 40 * i, 200 + 30 * i)));
    // Divided in double and then narrowed, as happens to Lua's 1 / 60 on its way to the engine, so
    // that both worlds get the same step.
    const float dt = float(1.0 / 60);
    for (int s = 0; s < stepsCount; ++s) {
        world->step(dt);
        for (int i = 0; i < boxes; ++i) {
            const cc::Vec2 p = bodies[size_t(i)]->getPosition();
            // Matches the order in which the script filled track: step 2 of box 3, with s = 1 and
            // i = 3, is at index 9.
            const cc::Vec2& q = lua[size_t(s * boxes + i)];
            // Stops at the first difference, because every later step builds on it and would only
            // repeat the failure. The comparison allows a few units in the last place.
            ASSERT_FLOAT_EQ(p.x, q.x) << "step " << s + 1 << " box " << i;
            ASSERT_FLOAT_EQ(p.y, q.y) << "step " << s + 1 << " box " << i;
        }
    }
    // Free fall before the first landing follows the integrator's closed
    // form (the velocity moves the body before this step's gravity adds).
    for (int n = 1; n <= 10; ++n)
        EXPECT_NEAR(lua[size_t((n - 1) * boxes)].y, 200 - 98.0 * dt * dt * n * (n - 1) / 2.0, 1e-3) << n;
    // Every box comes to rest on the edge.
    for (int i = 0; i < boxes; ++i)
        EXPECT_NEAR(lua[size_t((stepsCount - 1) * boxes + i)].y, 110, 1.0) << i;
    scene->release();
}

} // namespace

namespace {

// A handler that replaces itself, removes its listener or changes the world
// while the step runs.
TEST_F(PwWorldTest, HandlersThatChangeTheirListenerOrTheWorldMidStep)
{
    // The begin handler replaces itself, removes the box of the contact being reported and asks
    // for a nested step, all before it returns. The separate handler then removes its own listener
    // and collects garbage while it is still running. The second box lands afterwards to show
    // whether a handler is still attached.
    ASSERT_EQ(run(R"(
        ground = addGround(100) ground:setContactTestBitmask(-1)
        box = addBox(480, 112, 20) box:setContactTestBitmask(-1) box:setTag(9)
        calls = ""
        listener = cc.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function()
            calls = calls .. "f"
            listener:registerScriptHandler(function() calls = calls .. "g" return true end, 53)
            world:removeBody(9)
            world:step(1)
            return true
        end, 53)
        listener:registerScriptHandler(function()
            calls = calls .. "s"
            scene:getEventDispatcher():removeEventListener(listener)
            listener = nil
            collectgarbage()
        end, 56)
        scene:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
        steps(30)
        later = addBox(300, 112, 20) later:setContactTestBitmask(-1)
        steps(30)
    )"),
              "");
    // Drains the pool so that the listener and the removed box are let go before the final checks.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    // One begin and one separate. A g would mean that the replacement still answered the second
    // box although its listener had been removed.
    EXPECT_EQ(eval("calls"), "fs");
    // The ground and the second box remain; the first was removed from within its own contact.
    EXPECT_EQ(eval("#world:getAllBodies()"), "2");
}

} // namespace
