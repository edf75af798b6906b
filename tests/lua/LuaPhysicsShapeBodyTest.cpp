// cc.PhysicsShape with its kinds and cc.PhysicsBody from Lua: the classes as
// registered, their error texts, the creates' defaults, materials and masks,
// shape lists, point conversions, and hostile calls on every function with
// live and destroyed receivers.

#include "lua/LuaTestSupport.h"

#include "lua/LuaBinder.h"
#include "lua/bindings/physics/LuaPhysicsTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kOverloadCount;
using corvid::test::kStaticCount;

// The fixture gives each test a Lua state with the physics classes added to it. Globals that a
// script sets in one run() stay readable in later run() and eval() calls of the same test, which
// is how the tests below build an object in one step and question it in the next.
class PbShapeBodyTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because L belongs to the base fixture and the check below
        // reads it.
        LuaTest::SetUp();
        cc::registerPhysics();
        // A fatal failure in SetUp makes gtest skip the test body, so a failed registration shows
        // up once here and not as a string of script errors.
        ASSERT_TRUE(cc::lua::isClassRegistered(L, "cc.PhysicsBody"));
    }

    // Lets go of every object that only the frame's pool holds.
    void endFrame() { cc::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

// Each expectation names a class, its direct base and the functions registered on that class
// itself. Inherited functions are left out of a derived class's list, so moving a binding between
// a base and a derived class has to be mirrored here. Names are matched in the exact spelling that
// scripts use.
TEST_F(PbShapeBodyTest, ClassesAsRegistered)
{
    EXPECT_TRUE(classIs("cc.PhysicsShape", "cc.Ref",
                        "getFriction setGroup setDensity getMass getMaterial getCollisionBitmask getArea "
                        "setCategoryBitmask getGroup setMoment containsPoint getCategoryBitmask getType "
                        "getContactTestBitmask getCenter getDensity setMass getTag calculateDefaultMoment "
                        "setCollisionBitmask getMoment getOffset getRestitution setFriction setMaterial setTag "
                        "setContactTestBitmask setRestitution getBody recenterPoints getPolyonCenter"));
    EXPECT_TRUE(classIs("cc.PhysicsShapeCircle", "cc.PhysicsShape", "getRadius create calculateArea calculateMoment"));
    EXPECT_TRUE(classIs("cc.PhysicsShapePolygon", "cc.PhysicsShape",
                        "getPointsCount getPoint getPoints create calculateArea calculateMoment"));
    // The box registers a getPoints of its own although its base has one too, while getPoint and
    // getPointsCount reach it only by inheritance.
    EXPECT_TRUE(classIs("cc.PhysicsShapeBox", "cc.PhysicsShapePolygon", "getSize create getPoints"));
    EXPECT_TRUE(classIs("cc.PhysicsShapeEdgeSegment", "cc.PhysicsShape", "getPointB getPointA create"));
    EXPECT_TRUE(classIs("cc.PhysicsShapeEdgePolygon", "cc.PhysicsShape", "getPointsCount getPoints create"));
    EXPECT_TRUE(classIs("cc.PhysicsShapeEdgeBox", "cc.PhysicsShapeEdgePolygon", "create getPoints"));
    EXPECT_TRUE(classIs("cc.PhysicsShapeEdgeChain", "cc.PhysicsShape", "getPointsCount getPoints create"));
    EXPECT_TRUE(classIs(
        "cc.PhysicsBody", "cc.Ref",
        "isGravityEnabled resetForces getVelocityLimit setGroup getMass getCollisionBitmask getRotationOffset "
        "getRotation getMoment applyImpulse setRotationOffset applyForce addShape applyTorque "
        "getAngularVelocityLimit setAngularVelocityLimit getVelocity getLinearDamping removeAllShapes "
        "setAngularDamping setVelocityLimit setResting getPositionOffset setCategoryBitmask getWorld "
        "getAngularVelocity getPosition setGravityEnable getGroup setMoment getTag local2World "
        "getCategoryBitmask setDynamic getFirstShape getShapes getContactTestBitmask setAngularVelocity setEnable "
        "world2Local isEnabled removeShape setMass addMoment setVelocity setLinearDamping setCollisionBitmask "
        "setPositionOffset setRotationEnable isRotationEnabled getAngularDamping getVelocityAtLocalPoint isResting "
        "addMass getShape setTag getVelocityAtWorldPoint setContactTestBitmask removeFromWorld isDynamic getNode "
        "createBox createEdgeSegment create createEdgeBox createCircle "
        "getJoints createPolygon createEdgeChain createEdgePolygon"));
    // Reaches the functions by way of the global cc table, the path a script takes, at both a
    // deeply derived shape class and the body.
    EXPECT_EQ(eval("type(cc.PhysicsShapeEdgeBox.create) .. type(cc.PhysicsBody.createCircle)"), "functionfunction");
}

// Errors come in two families. A wrong argument count gives a text with the Lua class and function
// name, the count given and the count expected; a failed conversion or receiver gives a text with
// the native function's name. An inherited function is reported under the class that defines it,
// so setMass called on a circle names cc.PhysicsShape.
TEST_F(PbShapeBodyTest, ErrorTexts)
{
    // These prefixes create a fresh local receiver inside each script, so no case depends on what
    // an earlier one left behind.
    const std::string circle = "local c = cc.PhysicsShapeCircle:create(2) ";
    const std::string body = "local b = cc.PhysicsBody:create() ";
    // Where trailing arguments are optional, the member and static texts report the smallest
    // count: calculateMoment works with two or three arguments and reports 2, and removeAllShapes
    // accepts a flag yet reports 0. The body's overloaded create works with none, one or two and
    // reports 2.
    struct Case {
        std::string code;
        // The whole expected message, compared for equality, so a change in wording or punctuation
        // fails the case.
        std::string text;
    } cases[] = {
        // Shapes: member counts, static counts, failed conversions.
        {circle + "c:getRadius(1)", countText(kMethodCount, "cc.PhysicsShapeCircle:getRadius", 1, 0)},
        {circle + "c:setMass()", countText(kMethodCount, "cc.PhysicsShape:setMass", 0, 1)},
        {circle + "c:setMass('heavy')", invalidArgs("lua_cc_physics_PhysicsShape_setMass")},
        {circle + "c:setMaterial(5)", invalidArgs("lua_cc_physics_PhysicsShape_setMaterial")},
        {circle + "c:containsPoint('here')", invalidArgs("lua_cc_physics_PhysicsShape_containsPoint")},
        {"cc.PhysicsShapeCircle:create(1, {}, {x = 0, y = 0}, 4)",
         countText(kStaticCount, "cc.PhysicsShapeCircle:create", 4, 1)},
        {"cc.PhysicsShapeCircle:create()", countText(kStaticCount, "cc.PhysicsShapeCircle:create", 0, 1)},
        {"cc.PhysicsShapeCircle:create(1, 'steel')", invalidArgs("lua_cc_physics_PhysicsShapeCircle_create")},
        {"cc.PhysicsShapeCircle:calculateMoment(1)", countText(kStaticCount, "cc.PhysicsShapeCircle:calculateMoment", 1, 2)},
        {"cc.PhysicsShapeBox:create('x')", invalidArgs("lua_cc_physics_PhysicsShapeBox_create")},
        {"cc.PhysicsShapeEdgeSegment:create({x = 0, y = 0})",
         countText(kStaticCount, "cc.PhysicsShapeEdgeSegment:create", 1, 2)},
        {"cc.PhysicsShapeEdgeBox:create({width = 1, height = 1}, {}, 1, {x = 0, y = 0}, 5)",
         countText(kStaticCount, "cc.PhysicsShapeEdgeBox:create", 5, 1)},
        {"cc.PhysicsShapeBox:create({width = 1, height = 1}):getPoint()",
         countText(kMethodCount, "cc.PhysicsShapePolygon:getPoint", 0, 1)},
        // The body.
        {"cc.PhysicsBody:create(1, 2, 3)", countText(kOverloadCount, "cc.PhysicsBody:create", 3, 2)},
        {"cc.PhysicsBody:create('abc')", countText(kOverloadCount, "cc.PhysicsBody:create", 1, 2)},
        {"cc.PhysicsBody:createBox()", countText(kStaticCount, "cc.PhysicsBody:createBox", 0, 1)},
        {"cc.PhysicsBody:createBox({width = 1, height = 1}, 'wood')", invalidArgs("lua_cc_physics_PhysicsBody_createBox")},
        {"cc.PhysicsBody:createCircle('r')", invalidArgs("lua_cc_physics_PhysicsBody_createCircle")},
        {"cc.PhysicsBody:createEdgeSegment({x = 0, y = 0}, {x = 1, y = 0}, {}, 1, 5)",
         countText(kStaticCount, "cc.PhysicsBody:createEdgeSegment", 5, 2)},
        {"cc.PhysicsBody:createEdgeBox({width = 1, height = 1}, {}, 'wide')",
         invalidArgs("lua_cc_physics_PhysicsBody_createEdgeBox")},
        {body + "b:getMass(1)", countText(kMethodCount, "cc.PhysicsBody:getMass", 1, 0)},
        {body + "b:setVelocity(3)", invalidArgs("lua_cc_physics_PhysicsBody_setVelocity")},
        {body + "b:setDynamic(1)", invalidArgs("lua_cc_physics_PhysicsBody_setDynamic")},
        {body + "b:getShape('tag')", invalidArgs("lua_cc_physics_PhysicsBody_getShape")},
        {body + "b:addShape()", countText(kMethodCount, "cc.PhysicsBody:addShape", 0, 1)},
        {body + "b:addShape(nil)", invalidArgs("lua_cc_physics_PhysicsBody_addShape")},
        {body + "b:addShape(cc.Node:create())", invalidArgs("lua_cc_physics_PhysicsBody_addShape")},
        {body + "b:addShape(cc.PhysicsShapeCircle:create(1), 'yes')", invalidArgs("lua_cc_physics_PhysicsBody_addShape")},
        {body + "b:removeAllShapes(true, 1)", countText(kMethodCount, "cc.PhysicsBody:removeAllShapes", 2, 0)},
        {body + "b:removeAllShapes(3)", invalidArgs("lua_cc_physics_PhysicsBody_removeAllShapes")},
        // Overloads: a failed form is the count text with 1 expected.
        {body + "b:removeShape('abc')", countText(kMethodCount, "cc.PhysicsBody:removeShape", 1, 1)},
        {body + "b:removeShape(nil)", countText(kMethodCount, "cc.PhysicsBody:removeShape", 1, 1)},
        {body + "b:removeShape(1, 2)", countText(kMethodCount, "cc.PhysicsBody:removeShape", 2, 1)},
        {body + "b:removeShape()", countText(kMethodCount, "cc.PhysicsBody:removeShape", 0, 1)},
        {body + "b:applyImpulse('x')", countText(kMethodCount, "cc.PhysicsBody:applyImpulse", 1, 1)},
        {body + "b:applyForce({x = 1, y = 0}, 2)", countText(kMethodCount, "cc.PhysicsBody:applyForce", 2, 1)},
        {body + "b:applyForce({}, {}, {})", countText(kMethodCount, "cc.PhysicsBody:applyForce", 3, 1)},
        // Receivers are checked: another class, nil, the class table.
        {"cc.PhysicsShape.getMass(cc.Node:create())", invalidArgs("lua_cc_physics_PhysicsShape_getMass")},
        {"cc.PhysicsShape.getMass(nil)", invalidArgs("lua_cc_physics_PhysicsShape_getMass")},
        {"cc.PhysicsShapeCircle.getRadius(cc.PhysicsShapeBox:create({width = 1, height = 1}))",
         invalidArgs("lua_cc_physics_PhysicsShapeCircle_getRadius")},
        {"cc.PhysicsBody.getMass(cc.PhysicsBody)", invalidArgs("lua_cc_physics_PhysicsBody_getMass")},
        {"cc.PhysicsBody.setTag(cc.PhysicsShapeCircle:create(1), 3)", invalidArgs("lua_cc_physics_PhysicsBody_setTag")},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the streamed script tells which
    // one failed.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;
}

// The globals c and b carry a circle and a box through the test, so the order of the steps
// matters: the defaults of c have to be read before setMaterial changes them.
TEST_F(PbShapeBodyTest, ShapeCreatesMaterialsAndMasks)
{
    ASSERT_EQ(run("c = cc.PhysicsShapeCircle:create(5) "
                  "m = c:getMaterial() o = c:getOffset()"),
              "");
    EXPECT_EQ(eval("tolua.type(c)"), "cc.PhysicsShapeCircle");
    // A shape created without a material has density 0. A body's create uses another default, 0.1,
    // which BodyCreatesAndShapeLists checks.
    EXPECT_EQ(eval("m.density .. ' ' .. m.restitution .. ' ' .. m.friction"), "0 0.5 0.5");
    EXPECT_EQ(eval("o.x .. ' ' .. o.y"), "0 0");
    // A shape has no body until addShape is called, and the null pointer arrives in Lua as nil.
    EXPECT_EQ(eval("c:getBody()"), "nil");
    EXPECT_EQ(eval("c:getType() .. ' ' .. c:getRadius()"), "1 5");

    // The material read back and set again changes nothing; a field left
    // out reads 0.
    ASSERT_EQ(run("c:setMaterial({density = 2, restitution = 0.25, friction = 0.75}) c:setMaterial(c:getMaterial())"), "");
    // 2, 0.25 and 0.75 have exact binary forms, so they survive the trip through float and print
    // without rounding digits.
    EXPECT_EQ(eval("c:getDensity() .. ' ' .. c:getRestitution() .. ' ' .. c:getFriction()"), "2 0.25 0.75");
    ASSERT_EQ(run("c:setMaterial({friction = 1})"), "");
    // The new table replaces the whole material and is not merged into the old one: density falls
    // from 2 to 0 and restitution from 0.25 to 0, though neither was mentioned.
    EXPECT_EQ(eval("c:getDensity() .. ' ' .. c:getRestitution() .. ' ' .. c:getFriction()"), "0 0 1");

    // Masks and tags: truncation toward zero, saturation, -1 for all bits.
    struct Mask {
        // The setter and getter names have to exist on both shapes and bodies, since the loop runs
        // each row on one of each.
        const char* set;
        const char* get;
        // Lua source text that is pasted into the call, so 4294967295 reaches the binding as a Lua
        // number above the int range. It is clamped to 2147483647 and does not wrap to -1; at the
        // other end -1e20 is clamped to -2147483648.
        const char* value;
        const char* expected;
    } masks[] = {
        {"setCategoryBitmask", "getCategoryBitmask", "4294967295", "2147483647"},
        {"setCategoryBitmask", "getCategoryBitmask", "-1", "-1"},
        {"setCollisionBitmask", "getCollisionBitmask", "-1e20", "-2147483648"},
        {"setContactTestBitmask", "getContactTestBitmask", "6.9", "6"},
        {"setTag", "getTag", "-7.9", "-7"},
        {"setGroup", "getGroup", "3", "3"},
    };
    for (const Mask& m : masks) {
        // The first receiver is the global circle, which keeps its value from row to row; the
        // second is an expression that creates a new body each time it is evaluated.
        for (const char* receiver : {"c", "cc.PhysicsBody:createCircle(1)"}) {
            // The receiver is evaluated once into a local. Pasting the expression in front of both
            // calls would create two bodies, and the getter would read one that the setter never
            // touched.
            std::string code = std::string("local r = ") + receiver + " r:" + m.set + "(" + m.value + ") return r:" + m.get + "()";
            // eval takes an expression, so the statements are wrapped in a function that is called
            // on the spot.
            EXPECT_EQ(eval("(function() " + code + " end)()"), m.expected) << code;
        }
    }

    // Moments and areas against their formulas: m r^2 / 2 plus m |offset|^2.
    EXPECT_EQ(eval("cc.PhysicsShapeCircle:calculateMoment(2, 3)"), "9");
    // An explicit zero offset has to match the default: 2 * 3 * 3 / 2 = 9.
    EXPECT_EQ(eval("cc.PhysicsShapeCircle:calculateMoment(2, 3, {x = 0, y = 0})"), "9");
    // The offset (3, 4) has length 5, which adds 2 * 25 = 50 to the 9 about the centre.
    EXPECT_EQ(eval("cc.PhysicsShapeCircle:calculateMoment(2, 3, {x = 3, y = 4})"), "59");
    // The area pi * r^2 is 4 * pi for radius 2; it has no exact float form, hence the tolerance.
    EXPECT_EQ(eval("math.abs(cc.PhysicsShapeCircle:calculateArea(2) - 4 * math.pi) < 1e-5"), "true");

    // A box's vertices are its corners; an index outside them is (0, 0).
    ASSERT_EQ(run("b = cc.PhysicsShapeBox:create({width = 4, height = 2}, {density = 1, restitution = 0, friction = 0}, "
                  "{x = 1, y = 0})"),
              "");
    EXPECT_EQ(eval("b:getPointsCount()"), "4");
    EXPECT_EQ(eval("(function() local s = b:getSize() return s.width .. 'x' .. s.height end)()"), "4x2");
    // Point indexes start at 0, unlike Lua lists. The corners are sorted as text so that the test
    // does not depend on vertex order. Half the width is 2, so an offset of 1 puts the sides at x
    // = -1 and x = 3, and half the height gives y = -1 and y = 1.
    EXPECT_EQ(eval("(function() local t = {} for i = 0, 3 do local p = b:getPoint(i) t[#t + 1] = p.x .. ',' .. p.y end "
                   "table.sort(t) return table.concat(t, ' ') end)()"),
              "-1,-1 -1,1 3,-1 3,1");
    // Index 9 is past the four corners, and the call returns a zero point instead of raising.
    EXPECT_EQ(eval("(function() local p = b:getPoint(9) return p.x .. ',' .. p.y end)()"), "0,0");
    // Compared as numbers inside Lua, where -0 equals 0; a printed -0 would fail a text
    // comparison.
    EXPECT_EQ(eval("(function() local p = b:getCenter() return p.x == 1 and p.y == 0 end)()"), "true");
    // The area is 4 * 2 = 8, and the mass is that area times the density of 1.
    EXPECT_EQ(eval("b:getArea() .. ' ' .. b:getMass()"), "8 8");

    // Border widths by default: a segment's 1, a shape edge box's 0, a body
    // edge box's 1 (points half a unit inside the line).
    EXPECT_EQ(eval("cc.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 10, y = 0}):containsPoint({x = 5, y = 0.5})"), "true");
    // With the default border of 1, a point 0.5 from the line is inside and one 1.5 away is
    // outside.
    EXPECT_EQ(eval("cc.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 10, y = 0}):containsPoint({x = 5, y = 1.5})"), "false");
    // The border extends by its full value to each side of the line and is not split between them:
    // with 3, a point 2.5 away is still inside, which a half width of 1.5 would exclude.
    EXPECT_EQ(eval("cc.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 10, y = 0}, {}, 3):containsPoint({x = 5, y = 2.5})"),
              "true");
    // The bottom edge of a 10 by 10 box centred on the origin lies at y = -5, so the point is half
    // a unit from it. With border 0 it is not contained, because an edge box is only its outline
    // and the interior does not count.
    EXPECT_EQ(eval("cc.PhysicsShapeEdgeBox:create({width = 10, height = 10}):containsPoint({x = 0, y = -4.5})"), "false");
    EXPECT_EQ(eval("cc.PhysicsShapeEdgeBox:create({width = 10, height = 10}, {}, 1):containsPoint({x = 0, y = -4.5})"), "true");
    EXPECT_EQ(eval("cc.PhysicsBody:createEdgeBox({width = 10, height = 10}):getFirstShape():containsPoint({x = 0, y = -4.5})"),
              "true");
    // Calls the count that an edge box inherits from PhysicsShapeEdgePolygon.
    EXPECT_EQ(eval("cc.PhysicsShapeEdgeBox:create({width = 10, height = 10}):getPointsCount()"), "4");
    EXPECT_EQ(eval("tolua.type(cc.PhysicsShapeEdgeBox:create({width = 10, height = 10}))"), "cc.PhysicsShapeEdgeBox");
    // The four digits differ, so swapped ends or swapped coordinates would change the string.
    EXPECT_EQ(eval("(function() local s = cc.PhysicsShapeEdgeSegment:create({x = 1, y = 2}, {x = 3, y = 4}) "
                   "local a, b = s:getPointA(), s:getPointB() return a.x .. a.y .. b.x .. b.y end)()"),
              "1234");
}

// The body e goes through the test as one running example; each check relies on the shapes that
// the steps before it left in the list.
TEST_F(PbShapeBodyTest, BodyCreatesAndShapeLists)
{
    EXPECT_EQ(eval("cc.PhysicsBody:create():getMass() .. ' ' .. cc.PhysicsBody:create(2):getMass()"), "1 2");
    // The second argument is the moment, and it is kept as given.
    EXPECT_EQ(eval("cc.PhysicsBody:create(2, 50):getMoment()"), "50");
    EXPECT_EQ(eval("tolua.type(cc.PhysicsBody:create())"), "cc.PhysicsBody");

    // A create without a material uses the body's own default.
    ASSERT_EQ(run("b = cc.PhysicsBody:createBox({width = 20, height = 10}) s = b:getFirstShape() m = s:getMaterial()"), "");
    EXPECT_EQ(eval("tolua.type(s) .. ' ' .. tostring(s:getBody() == b)"), "cc.PhysicsShapeBox true");
    // Density 0.1 has no exact float form and would print with stray digits after widening to a
    // Lua number, so the values are rounded to three digits.
    EXPECT_EQ(eval("string.format('%.3g %.3g %.3g', m.density, m.restitution, m.friction)"), "0.1 0.5 0.5");
    // The digits are density 3, restitution 0 and friction 0 run together. A given table is used
    // whole, so its missing fields read 0 and do not fall back to the body's default of 0.5.
    EXPECT_EQ(eval("(function() local m = cc.PhysicsBody:createCircle(2, {density = 3}):getFirstShape():getMaterial() "
                   "return m.density .. m.restitution .. m.friction end)()"),
              "300");

    // Shape lists: empty, added (the same userdata, typed as its kind),
    // removed by tag (the first only), by shape and all.
    ASSERT_EQ(run("e = cc.PhysicsBody:create()"), "");
    EXPECT_EQ(eval("e:getFirstShape()"), "nil");
    EXPECT_EQ(eval("#e:getShapes()"), "0");
    // Two circles share tag 7 so that removal by tag can show which one it takes. addShape is
    // called both with and without its optional flag.
    ASSERT_EQ(run("c1 = cc.PhysicsShapeCircle:create(1) c1:setTag(7) "
                  "c2 = cc.PhysicsShapeCircle:create(2) c2:setTag(7) "
                  "bx = cc.PhysicsShapeBox:create({width = 1, height = 1}) bx:setTag(3) "
                  "added = e:addShape(c1) e:addShape(c2, false) e:addShape(bx)"),
              "");
    // rawequal ignores any __eq metamethod, so this proves the same userdata came back and not
    // just an equal one.
    EXPECT_EQ(eval("tolua.type(added) .. ' ' .. tostring(rawequal(added, c1))"), "cc.PhysicsShapeCircle true");
    EXPECT_EQ(eval("#e:getShapes() .. ' ' .. tostring(c2:getBody() == e)"), "3 true");
    // A tag that no shape carries gives nil, not an error.
    EXPECT_EQ(eval("e:getShape(3) == bx and e:getShape(9) == nil"), "true");
    // Tag 7 matches c1 and c2; only c1, the first added, goes, which leaves c2 at the head of the
    // list.
    ASSERT_EQ(run("e:removeShape(7)"), "");
    EXPECT_EQ(eval("#e:getShapes() .. ' ' .. tostring(e:getShapes()[1] == c2)"), "2 true");
    // A numeric string counts as a tag under Lua's number conversion, so '3' removes bx, whereas
    // 'abc' is rejected in ErrorTexts.
    ASSERT_EQ(run("e:removeShape('3', true)"), "");
    EXPECT_EQ(eval("#e:getShapes() .. ' ' .. tostring(e:getFirstShape() == c2)"), "1 true");
    // bx can be added again after its removal because the frame has not ended and the pool still
    // holds it.
    ASSERT_EQ(run("e:addShape(bx) e:removeShape(c2)"), "");
    EXPECT_EQ(eval("#e:getShapes() .. ' ' .. tostring(e:getFirstShape() == bx) .. ' ' .. tostring(c2:getBody())"), "1 true nil");
    ASSERT_EQ(run("e:removeAllShapes(false)"), "");
    EXPECT_EQ(eval("#e:getShapes()"), "0");
}

// No world is stepped here, so velocities change only through the calls made, and the body's
// position and angle come from its node.
TEST_F(PbShapeBodyTest, BodyMotionAndPointConversions)
{
    // An impulse changes the velocity by impulse / mass; one off the
    // centre also spins the body.
    ASSERT_EQ(run("b = cc.PhysicsBody:create(2, 10) b:applyImpulse({x = 4, y = 0}) v = b:getVelocity()"), "");
    // Impulse 4 over mass 2 gives a velocity of 2. Without a contact point the impulse acts at the
    // centre and adds no spin.
    EXPECT_EQ(eval("v.x .. ',' .. v.y .. ' ' .. b:getAngularVelocity()"), "2,0 0");
    // The point (2, 0) crossed with the impulse (0, 5) gives 2 * 5 = 10, and dividing by the
    // moment of 10 gives an angular velocity of 1.
    ASSERT_EQ(run("b:applyImpulse({x = 0, y = 5}, {x = 2, y = 0})"), "");
    EXPECT_EQ(eval("b:getAngularVelocity()"), "1");
    // The linear velocity is cleared so that the next reading holds only the part that comes from
    // spin.
    ASSERT_EQ(run("b:setVelocity({x = 0, y = 0}) b:setAngularVelocity(2)"), "");
    // A spin of 2 at distance 3 along x gives speed 6 along positive y, so a positive angular
    // velocity turns counterclockwise.
    EXPECT_EQ(eval("(function() local p = b:getVelocityAtLocalPoint({x = 3, y = 0}) return p.x .. ',' .. p.y end)()"), "0,6");

    // Through its node: position (100, 50), turned 90 degrees clockwise.
    ASSERT_EQ(run("n = cc.Sprite:create() b2 = cc.PhysicsBody:createCircle(1) n:setPhysicsBody(b2) "
                  "n:setPosition(100, 50) n:setRotation(90)"),
              "");
    EXPECT_EQ(eval("tolua.type(b2:getNode()) .. ' ' .. tostring(b2:getNode() == n)"), "cc.Sprite true");
    EXPECT_EQ(eval("(function() local p = b2:getPosition() return p.x .. ',' .. p.y end)()"), "100,50");
    // Turning clockwise by 90 degrees takes (10, 0) to (0, -10), and adding the node's position
    // gives (100, 40). Fixed decimals absorb the rounding of sine and cosine.
    EXPECT_EQ(eval("(function() local p = b2:local2World({x = 10, y = 0}) "
                   "return string.format('%.3f,%.3f', p.x, p.y) end)()"),
              "100.000,40.000");
    // The inverse of the step above, which has to lead back to (10, 0).
    EXPECT_EQ(eval("(function() local p = b2:world2Local({x = 100, y = 40}) "
                   "return string.format('%.3f,%.3f', p.x, p.y) end)()"),
              "10.000,0.000");
    // The sprite was never added to a scene with physics, so its body has no world.
    EXPECT_EQ(eval("b2:getWorld()"), "nil");

    // A body the script keeps outlives its node: the node reads nil.
    ASSERT_EQ(run("b2:retain() n = nil"), "");
    // Collects the userdata the script has dropped, so that only the pool still holds the sprite
    // when the frame ends.
    ASSERT_EQ(run("collectgarbage()"), "");
    endFrame();
    EXPECT_EQ(eval("b2:getNode()"), "nil");
    // Balances the retain above; without it the body would outlive the test.
    ASSERT_EQ(run("b2:release()"), "");
}

// Each part keeps one object alive with retain, lets its owner die at the end of the frame, and
// checks that links to the dead owner read nil and that handles to dead objects are recognised.
TEST_F(PbShapeBodyTest, ObjectsThatOutliveTheirOwners)
{
    // A shape moves from one body to another; kept past its body's end it
    // has none.
    ASSERT_EQ(run("s = cc.PhysicsShapeCircle:create(2) s:retain() a = cc.PhysicsBody:create() b = cc.PhysicsBody:create() "
                  "a:addShape(s) b:addShape(s)"),
              "");
    // Adding s to b takes it off a, so a shape is in at most one body's list.
    EXPECT_EQ(eval("#a:getShapes() .. ' ' .. #b:getShapes() .. ' ' .. tostring(s:getBody() == b)"), "0 1 true");
    // a and b were never retained, so clearing the pool destroys them, while s lives on through
    // its retain.
    endFrame();
    EXPECT_EQ(eval("tolua.isnull(a) and tolua.isnull(b) and not tolua.isnull(s)"), "true");
    EXPECT_EQ(eval("s:getBody()"), "nil");
    // The argument s is alive and of the right class, so the error can only come from the
    // receiver.
    EXPECT_EQ(errorOf("b:addShape(s)"), "invalid 'self' in function 'lua_cc_physics_PhysicsBody_addShape' (the object is dead: its last reference was released)");
    ASSERT_EQ(run("s:release()"), "");
    // The script's reference was the last one, so release destroys the shape at once, with no
    // frame end needed.
    EXPECT_EQ(eval("tolua.isnull(s)"), "true");

    // A body kept past its world's scene has no world.
    ASSERT_EQ(run("scene = cc.Scene:createWithPhysics() scene:retain() n = cc.Node:create() "
                  "body = cc.PhysicsBody:createBox({width = 4, height = 4}) body:retain() n:setPhysicsBody(body) "
                  "scene:addChild(n) w = body:getWorld()"),
              "");
    EXPECT_EQ(eval("tolua.type(w)"), "cc.PhysicsWorld");
    // Gives up only the script's reference to the scene; the one the pool holds goes in endFrame,
    // and the world dies with the scene.
    ASSERT_EQ(run("scene:release() scene = nil n = nil"), "");
    endFrame();
    EXPECT_EQ(eval("body:getWorld() == nil and body:getNode() == nil and tolua.isnull(w)"), "true");
    ASSERT_EQ(run("body:release()"), "");

    // A body first reached through its node reads as destroyed once it
    // dies, like every other push of it.
    ASSERT_EQ(run("n = cc.Node:create() n:retain() n:setPhysicsBody(cc.PhysicsBody:createCircle(3)) "
                  "nb = n:getPhysicsBody()"),
              "");
    EXPECT_EQ(eval("tolua.type(nb) .. ' ' .. tostring(rawequal(nb, n:getPhysicsBody()))"), "cc.PhysicsBody true");
    // The node stays retained, so the body dies from being detached and then dropped by the pool,
    // not because its node went away.
    ASSERT_EQ(run("n:removeFromPhysicsWorld() n:setPhysicsBody(nil)"), "");
    endFrame();
    EXPECT_EQ(eval("tolua.isnull(nb)"), "true");
    // Only the fact that an error is raised matters here; the exact text for a dead receiver is
    // checked further up.
    EXPECT_NE(errorOf("nb:getMass()"), "");
    ASSERT_EQ(run("n:release()"), "");
}


// one, with values of every wrong kind: each call raises or returns, and a
// world stepped afterwards still simulates.
TEST_F(PbShapeBodyTest, HostileCallsOnEveryFunction)
{
    // Each row of bad is the argument list for one call, with 0/0 standing for NaN and 1/0 for
    // infinity. sweep takes the functions from the class's registry table, and the '^%a' filter
    // skips names that do not start with a letter, such as metamethods. table.maxn passes the
    // length explicitly. pcall lets the sweep carry on after an error. Each shape is swept with
    // the PhysicsShape functions as well as those of its own class, and the body is retained
    // because it is needed after the frame ends.
    ASSERT_EQ(run(R"(
        calls, raised = 0, 0
        local bad = {
            {}, {nil}, {0/0}, {1e308}, {-1e308}, {'x'}, {{}}, {true},
            {0/0, 0/0, 0/0, 0/0}, {{x = 0/0, y = 1/0}}, {{width = -1e30, height = 0/0}},
            {{x = 1e30, y = -1e30}, {x = 0/0, y = 0}}, {{density = 0/0, restitution = -1, friction = 1/0}},
            {-1}, {2^31}, {{width = 0, height = 0}, {density = -1}}, {1/0, 1/0},
            {cc.Node:create()}, {cc.PhysicsShapeCircle:create(1)}, {{x = 0, y = 0}, {x = 0, y = 0}},
        }
        local function sweep(class, receiver)
            for name, fn in pairs(debug.getregistry()['cc.' .. class]) do
                if type(fn) == 'function' and name:match('^%a') then
                    for _, args in ipairs(bad) do
                        calls = calls + 1
                        local ok = pcall(fn, receiver, unpack(args, 1, table.maxn(args)))
                        if not ok then raised = raised + 1 end
                    end
                end
            end
        end
        local kinds = {
            PhysicsShapeCircle = cc.PhysicsShapeCircle:create(3),
            PhysicsShapeBox = cc.PhysicsShapeBox:create({width = 2, height = 2}),
            PhysicsShapeEdgeSegment = cc.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 1, y = 0}),
            PhysicsShapeEdgeBox = cc.PhysicsShapeEdgeBox:create({width = 2, height = 2}),
        }
        body = cc.PhysicsBody:createBox({width = 10, height = 10})
        body:retain()
        for class, shape in pairs(kinds) do
            body:addShape(shape)
            sweep('PhysicsShape', shape)
            sweep(class, shape)
        end
        sweep('PhysicsBody', body)
        live = calls
        dead = {cc.PhysicsShapeCircle:create(1), cc.PhysicsBody:create()}
    )"),
              "");
    // Guards against a sweep that finds nothing and so passes without testing. Each function adds
    // one call per row, twenty in all, so 26 functions are enough to exceed 500.
    EXPECT_EQ(eval("live > 500"), "true") << eval("live");
    // The frame ends: the unretained objects die under the script.
    endFrame();
    // The sweep below is only meaningful if both receivers are really dead.
    EXPECT_EQ(eval("tolua.isnull(dead[1]) and tolua.isnull(dead[2])"), "true");
    // Static functions are left out by name because they do not work on an object and may return
    // normally, which would break the calls == raised check. A new static on these shape classes
    // has to join the list; on the body only names starting with 'create' are skipped. The lower
    // bound on calls again catches a filter that matches too little.
    ASSERT_EQ(run("calls, raised = 0, 0 "
                  "for _, name in ipairs({'cc.PhysicsShape', 'cc.PhysicsShapeCircle'}) do for n, fn in pairs(debug.getregistry()[name]) do "
                  "  if type(fn) == 'function' and n:match('^%a') and n ~= 'create' and n ~= 'calculateArea' and "
                  "     n ~= 'calculateMoment' and n ~= 'recenterPoints' and n ~= 'getPolyonCenter' then "
                  "    calls = calls + 1 if not pcall(fn, dead[1], 1) then raised = raised + 1 end end end end "
                  "for n, fn in pairs(debug.getregistry()['cc.PhysicsBody']) do "
                  "  if type(fn) == 'function' and n:match('^%a') and n:sub(1, 6) ~= 'create' then "
                  "    calls = calls + 1 if not pcall(fn, dead[2], 1) then raised = raised + 1 end end end"),
              "");
    // Every member function refuses a destroyed receiver.
    EXPECT_EQ(eval("calls == raised and calls > 80"), "true");

    // The body the script kept still simulates in a world.
    cc::Scene* scene = cc::Scene::createWithPhysics();
    ASSERT_NE(nullptr, scene);
    // Keeps the scene independent of the frame's pool; the release after the stepping balances it.
    scene->retain();
    // The script's retain has kept this body alive across endFrame, so the pointer taken from the
    // Lua global is still valid.
    auto* body = globalObject<cc::PhysicsBody>("body");
    ASSERT_NE(nullptr, body);
    cc::Node* node = cc::Node::create();
    // The start height of 300 is what the final comparison is measured against.
    node->setPosition(cc::Vec2(100, 300));
    // The sweep has left arbitrary values in the body. From here on, each property that could stop
    // the fall or carry a NaN or an infinity into the simulation gets a known finite value before
    // the body enters the world.
    body->setRotationEnable(true);
    body->setEnable(true);
    body->setDynamic(true);
    body->setMass(1);
    body->setMoment(100);
    // The limits have to be well above zero, since a limit of zero would hold the body still and
    // the fall could not be seen.
    body->setVelocityLimit(1000);
    body->setAngularVelocityLimit(100);
    body->setLinearDamping(0);
    body->setAngularDamping(0);
    body->setGravityEnable(true);
    // Drops whatever force and torque the sweep's applyForce and applyTorque calls piled up, which
    // the first step would otherwise turn into velocity.
    body->resetForces();
    body->setVelocity(cc::Vec2::ZERO);
    body->setAngularVelocity(0);
    body->setPositionOffset(cc::Vec2::ZERO);
    body->setRotationOffset(0);
    body->setCollisionBitmask(-1);
    node->setPhysicsBody(body);
    scene->addChild(node);
    // Thirty steps of 1/60 make half a second of simulated time, enough for gravity to move the
    // body visibly.
    for (int i = 0; i < 30; ++i)
        scene->update(1.0f / 60);
    const cc::Vec2 p = body->getPosition();
    // Needed besides the height check, because a position of minus infinity would also be below
    // 300.
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_LT(p.y, 300.0f);
    scene->release();
    // Drops the reference the script took before the sweep, once the scene has been released.
    ASSERT_EQ(run("body:release() body = nil"), "");
}

} // namespace
