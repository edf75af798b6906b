// Physics from Lua in a running world: boxes dropped on an edge by a script
// move step by step as the same world built in C++; contact handlers arrive
// begin, pre-solve, post-solve, separate, and a begin veto lets the box
// fall through; contact data, shapes typed as their kinds, solve records
// and contacts kept past their handler, the listeners' creates and hit
// tests.

#include "lua/LuaTestSupport.h"

#include "2d/Scene.h"
#include "base/EventDispatcher.h"
#include "lua/LuaConversions.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using corvid::test::countText;
using corvid::test::invalidArgs;
using corvid::test::kMethodCount;
using corvid::test::kStaticCount;

// The ground edge and three tilted boxes above it, the same from Lua and
// from C++.
constexpr float kPbStep = 1.0f / 60;

// Leaves the globals `scene`, `ground`, `boxes` and `record` for the tests; the nodes are locals
// that the scene keeps alive. The scene is retained because nothing else holds it once the
// autorelease pool is cleared. Box i starts at (400 + 15i, 140 + 30i) turned by 10i degrees, so
// box 1 is at (415, 170) and box 3 at (445, 230). `record()` returns nine numbers: x, y and
// rotation for each box in turn.
const char* const kPbDropScript = R"(
    scene = cc.Scene:createWithPhysics()
    scene:retain()
    ground = cc.PhysicsBody:createEdgeSegment({x = 0, y = 100}, {x = 960, y = 100})
    local groundNode = cc.Node:create()
    groundNode:setPhysicsBody(ground)
    scene:addChild(groundNode)
    boxes = {}
    for i = 1, 3 do
        local n = cc.Node:create()
        n:setPosition(400 + 15 * i, 140 + 30 * i)
        n:setRotation(10 * i)
        local b = cc.PhysicsBody:createBox({width = 20, height = 20}, {density = 0.1, restitution = 0.2, friction = 0.5})
        n:setPhysicsBody(b)
        scene:addChild(n)
        boxes[i] = b
    end
    function record()
        local out = {}
        for i, b in ipairs(boxes) do
            local p = b:getPosition()
            out[#out + 1] = p.x
            out[#out + 1] = p.y
            out[#out + 1] = b:getRotation()
        end
        return out
    end
)";

// Fixture for tests that run a script, step the world by hand and then read Lua globals back. The
// helpers work on the globals `scene`, `ground`, `boxes` and `listener`, so a test runs the drop
// script before it calls `step` or `listenAll`.
class PbContactTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        cc::registerPhysics();
        cc::Director::getInstance()->setWinSize(cc::Size(960, 640));
        // Without a view the director's dispatcher starts disabled.
        cc::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }
    void TearDown() override
    {
        // Runs while the Lua state is still up, so before the base class tears down. Both globals
        // are guarded because a test may never have set them or may already have cleared them. The
        // listener has a fixed priority and belongs to no node, so releasing the scene would not
        // remove it from the dispatcher.
        run("if listener then cc.Director:getInstance():getEventDispatcher():removeEventListener(listener) end "
            "if scene then scene:release() scene = nil end");
        LuaTest::TearDown();
    }

    // The scene the script made, stepped one frame.
    void step()
    {
        // Looked up on each step, not cached, so a test may release its scene and run the drop
        // script again to go on with a new one.
        auto* scene = globalObject<cc::Scene>("scene");
        // A fatal assertion in a helper returns from the helper only: the calling test goes on.
        ASSERT_NE(nullptr, scene);
        // Updates the scene directly with a fixed time step. The director's main loop never runs
        // here, so the autorelease pool is not drained between steps and tests that need objects
        // to die clear it themselves.
        scene->update(kPbStep);
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            step();
    }

    // Numbers of the array a Lua expression gives.
    std::vector<double> numbers(const std::string& expression)
    {
        std::vector<double> out;
        // The conditions short-circuit: the call happens only if the text compiled, and the type
        // check only if the call succeeded. Whichever fails leaves either an error message or a
        // value that is not a table on top of the stack, and the failure text below tells them
        // apart.
        if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0 || !lua_istable(L, -1)) {
            ADD_FAILURE() << expression << ": " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "not a table");
            // Empties the stack on the failure path too, so the next helper starts clean. The
            // caller gets an empty vector, which is why the tests check the size before indexing.
            lua_settop(L, 0);
            return out;
        }
        // Lua arrays count from 1. Each element is popped before the next is fetched, which keeps
        // the table at index -1. An element that is not a number would arrive as 0.
        for (int i = 1; i <= int(lua_objlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            out.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return out;
    }

    // A listener on the director's dispatcher whose four handlers append
    // their phase to the Lua array `phases`; `begin` is the begin handler's
    // verdict.
    void listenAll(const std::string& begin)
    {
        // `begin` is pasted in as Lua source, so it is the text "true" or "false". The codes 53 to
        // 56 select the begin, pre-solve, post-solve and separate handlers. A mask of -1 sets
        // every bit on both sides of a pair; with the default mask of 0 no contact event would be
        // sent. `phases` starts empty again on each call.
        ASSERT_EQ(run("phases = {} "
                      "ground:setContactTestBitmask(-1) for _, b in ipairs(boxes) do b:setContactTestBitmask(-1) end "
                      "listener = cc.EventListenerPhysicsContact:create() "
                      "listener:registerScriptHandler(function(c) phases[#phases + 1] = 'begin' return " +
                      begin +
                      " end, 53) "
                      "listener:registerScriptHandler(function(c, s) phases[#phases + 1] = 'pre' return true end, 54) "
                      "listener:registerScriptHandler(function(c, s) phases[#phases + 1] = 'post' end, 55) "
                      "listener:registerScriptHandler(function(c) phases[#phases + 1] = 'separate' end, 56) "
                      "cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)"),
                  "");
    }
};

// Steps the script's world and a C++ twin side by side and compares them after each step, so a
// value lost or changed in the Lua conversions shows at the first step where it matters.
TEST_F(PbContactTest, BoxesDroppedFromLuaMoveAsTheSameWorldBuiltInCxx)
{
    ASSERT_EQ(run(kPbDropScript), "");

    // The same world from C++.
    cc::Scene* twin = cc::Scene::createWithPhysics();
    ASSERT_NE(nullptr, twin);
    // Held by hand because `createWithPhysics` returns an autoreleased scene; the release at the
    // end of the test matches it.
    twin->retain();
    cc::Node* ground = cc::Node::create();
    ground->setPhysicsBody(cc::PhysicsBody::createEdgeSegment(cc::Vec2(0, 100), cc::Vec2(960, 100)));
    twin->addChild(ground);
    std::vector<cc::PhysicsBody*> bodies;
    // Same values and same order of adding as in the drop script. The order matters because the
    // comparison is exact and a solver may handle bodies in the order they were added.
    for (int i = 1; i <= 3; ++i) {
        cc::Node* n = cc::Node::create();
        n->setPosition(400.0f + 15 * i, 140.0f + 30 * i);
        n->setRotation(10.0f * i);
        // The constructor takes density, restitution, friction, in that order, matching the named
        // fields of the Lua table.
        cc::PhysicsBody* b = cc::PhysicsBody::createBox(cc::Size(20, 20), cc::PhysicsMaterial(0.1f, 0.2f, 0.5f));
        n->setPhysicsBody(b);
        twin->addChild(n);
        // Plain pointers, owned through the nodes of `twin`, so they are valid only until it is
        // released.
        bodies.push_back(b);
    }

    // Read before the first step, as the base for the free-fall formula and the final height
    // check.
    const std::vector<double> start = numbers("record()");
    ASSERT_EQ(9u, start.size());
    for (int s = 1; s <= 300; ++s) {
        step();
        twin->update(kPbStep);
        const std::vector<double> lua = numbers("record()");
        ASSERT_EQ(9u, lua.size());
        for (size_t i = 0; i < bodies.size(); ++i) {
            const cc::Vec2 p = bodies[i]->getPosition();
            // Exact equality is intended: a float widens to double without loss, and Lua numbers
            // are doubles, so two equal simulations give equal values with no tolerance.
            ASSERT_EQ(double(p.x), lua[3 * i]) << "box " << i << " step " << s;
            ASSERT_EQ(double(p.y), lua[3 * i + 1]) << "box " << i << " step " << s;
            ASSERT_EQ(double(bodies[i]->getRotation()), lua[3 * i + 2]) << "box " << i << " step " << s;
        }
        // Until the top box meets anything it falls freely:
        // y0 + g dt^2 n (n - 1) / 2.
        if (s <= 30) {
            // Index 7 is the y of the third box, 3 * 2 + 1. The factor s(s - 1) is there because
            // position advances with the old velocity, so the first step moves nothing. At step 30
            // the drop is 98 / 3600 * 435, about 11.84, which puts the box near 218.16.
            const double expected = start[7] - 98.0 * kPbStep * kPbStep * s * (s - 1) / 2.0;
            // The tolerance grows with the drop, as float error does: 0.1% of it, but at least
            // 1e-3, plus 2e-3. At step 30 that is about 0.014.
            ASSERT_NEAR(expected, lua[7], 1e-3 * std::max(1.0, std::fabs(expected - start[7])) + 2e-3) << "step " << s;
        }
    }
    // They came down and rest on the edge, not through it.
    const std::vector<double> end = numbers("record()");
    // For box 1, which starts at 170, this means ending below 150 and above the edge at 100.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LT(end[3 * i + 1], start[3 * i + 1] - 20) << i;
        EXPECT_GT(end[3 * i + 1], 100.0) << i;
    }
    // Checks that the world comes back under its own Lua type name.
    EXPECT_EQ(eval("tolua.type(boxes[1]:getWorld())"), "cc.PhysicsWorld");
    twin->release();
}

TEST_F(PbContactTest, HandlersArriveInOrderAndABeginVetoLetsTheBoxFallThrough)
{
    ASSERT_EQ(run(kPbDropScript), "");
    // Leaves a single pair, box 1 and the ground, so `phases` is the history of one contact and
    // not a mix of several.
    ASSERT_EQ(run("boxes[2]:removeFromWorld() boxes[3]:removeFromWorld()"), "");
    listenAll("true");
    steps(120);
    // The box lands (and may bounce): each touch is a begin, then a pre and
    // a post per step, and a separate when the pair parts.
    EXPECT_EQ(eval("phases[1]"), "begin");
    // A step in touch adds two phases, pre and post, so passing 100 takes roughly fifty such steps
    // out of the 120.
    EXPECT_EQ(eval("#phases > 100"), "true");
    EXPECT_EQ(eval("boxes[1]:getPosition().y > 100"), "true");
    // Taking the box out parts the pair: the last phase is a separate.
    ASSERT_EQ(run("boxes[1]:removeFromWorld()"), "");
    // No step is run after the removal: the separate has to arrive from the removal itself.
    EXPECT_EQ(eval("phases[#phases]"), "separate");
    // Maps each phase to those that may follow it. Only "post" has two: another pre while the
    // touch lasts, or a separate. A phase missing from the map makes `at` throw and fails the
    // test.
    const std::map<std::string, std::string> next = {
        {"begin", "pre"}, {"pre", "post"}, {"post", "pre separate"}, {"separate", "begin"}};
    const int count = std::stoi(eval("#phases"));
    // `phases` counts from 1 and each round looks at entries i and i + 1, so the loop stops one
    // short of the count.
    for (int i = 1; i < count; ++i) {
        const std::string a = eval("phases[" + std::to_string(i) + "]");
        const std::string b = eval("phases[" + std::to_string(i + 1) + "]");
        ASSERT_NE(next.at(a).find(b), std::string::npos) << a << " then " << b << " at " << i;
    }

    // A begin handler answering false: the boxes pass through the edge,
    // unsolved, and part from it once.
    ASSERT_EQ(run("cc.Director:getInstance():getEventDispatcher():removeEventListener(listener) listener = nil "
                  "scene:release() scene = nil"),
              "");
    // Builds a new world under the same global names, which `step` and `listenAll` then pick up.
    ASSERT_EQ(run(kPbDropScript), "");
    ASSERT_EQ(run("boxes[2]:removeFromWorld() boxes[3]:removeFromWorld()"), "");
    listenAll("false");
    // Three seconds of unhindered fall cover about 438 units, far more than the 70 between box 1's
    // start and the edge.
    steps(180);
    // The exact string proves two things: no pre or post was sent after the veto, and the handler
    // was not asked again while the box was still crossing the edge.
    EXPECT_EQ(eval("table.concat(phases, ' ')"), "begin separate");
    EXPECT_EQ(eval("boxes[1]:getPosition().y < 90"), "true");
}

// The handlers only store what they see in `seen` and in the kept globals, and the checks come
// after the steps. A later touch overwrites the fields of an earlier one, so the values belong to
// the last call of each handler.
TEST_F(PbContactTest, ContactsAndSolveRecordsInHandlers)
{
    ASSERT_EQ(run(kPbDropScript), "");
    ASSERT_EQ(run(R"(
        boxes[2]:removeFromWorld() boxes[3]:removeFromWorld()
        boxes[1]:setContactTestBitmask(-1)
        ground:setContactTestBitmask(-1)
        seen = {}
        listener = cc.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function(c)
            local d = c:getContactData()
            seen.pre = c:getPreContactData()
            seen.count = #d.points
            seen.max = d.POINT_MAX
            seen.normal = d.normal
            seen.point = d.points[1]
            seen.types = tolua.type(c:getShapeA()) .. ' ' .. tolua.type(c:getShapeB())
            seen.code = c:getEventCode()
            seen.kind = tolua.type(c)
            kept = c
            c:retain()
            return true
        end, 53)
        listener:registerScriptHandler(function(c, s)
            seen.friction = s:getFriction()
            seen.restitution = s:getRestitution()
            seen.preType = tolua.type(s)
            s:setSurfaceVelocity({x = 1, y = 0})
            local v = s:getSurfaceVelocity()
            seen.surface = v.x
            keptPre = s
            return true
        end, 54)
        listener:registerScriptHandler(function(c, s)
            seen.postFriction = s:getFriction()
            seen.postType = tolua.type(s)
            keptPost = s
        end, 55)
        cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    )"),
              "");
    steps(120);
    EXPECT_EQ(eval("seen.kind .. ' ' .. seen.code"), "cc.PhysicsContact 1");
    // At begin there is no earlier contact data, so Lua gets nil.
    EXPECT_EQ(eval("seen.pre"), "nil");
    EXPECT_EQ(eval("seen.count >= 1 and seen.count <= 4"), "true");
    EXPECT_EQ(eval("seen.max"), "4");
    // The edge is level, so the normal is vertical, but its sign depends on which shape comes
    // first; hence the absolute value. The contact point may lie up to 1.5 from the edge's height
    // of 100.
    EXPECT_EQ(eval("math.abs(math.abs(seen.normal.y) - 1) < 1e-3 and math.abs(seen.point.y - 100) < 1.5"), "true");
    // Which shape is A and which is B is not fixed, so both orders pass. What matters is that each
    // has its concrete type.
    EXPECT_TRUE(eval("seen.types") == "cc.PhysicsShapeEdgeSegment cc.PhysicsShapeBox" ||
                eval("seen.types") == "cc.PhysicsShapeBox cc.PhysicsShapeEdgeSegment")
        << eval("seen.types");
    // Friction 0.5 x 0.5 of the two materials; restitution 0.2 x 0.5.
    EXPECT_EQ(eval("string.format('%.3f %.3f %.3f', seen.friction, seen.restitution, seen.postFriction)"),
              "0.250 0.100 0.250");
    EXPECT_EQ(eval("seen.preType .. ' ' .. seen.postType .. ' ' .. seen.surface"),
              "cc.PhysicsContactPreSolve cc.PhysicsContactPostSolve 1");

    // Records kept past their handler read as destroyed: every function
    // raises.
    EXPECT_EQ(eval("tolua.isnull(keptPre) and tolua.isnull(keptPost)"), "true");
    // Walks the metatables stored in the registry under the type names and calls each function on
    // the dead record. The pattern '^%a' skips metamethods, whose names start with an underscore.
    ASSERT_EQ(run("failures = 0 "
                  "for _, k in ipairs({{keptPre, 'cc.PhysicsContactPreSolve'}, {keptPost, 'cc.PhysicsContactPostSolve'}}) do "
                  "  for n, fn in pairs(debug.getregistry()[k[2]]) do if type(fn) == 'function' and n:match('^%a') then "
                  "    if not pcall(fn, k[1], 1) then failures = failures + 1 end end end end"),
              "");
    // The total over both types. One more function that raises on a dead record would make it 11,
    // so this number has to follow the bindings.
    EXPECT_EQ(eval("failures"), "10");
    // The loop above counts any error at all; this one pins the exact text for a dead object.
    EXPECT_EQ(errorOf("keptPre:setFriction(2)"), "invalid 'self' in function 'lua_cc_physics_PhysicsContactPreSolve_setFriction' (the object is dead: its last reference was released)");

    // A contact the script retained outlives its pair: once the box left
    // and died, its shapes read nil and its data stays readable.
    EXPECT_NE(eval("tolua.type(kept:getShapeA())"), "nil");
    // Drops the node from the scene and the script's references. The autorelease pool may still
    // hold the objects, so it is cleared next, before the step.
    ASSERT_EQ(run("boxes[1]:getNode():removeFromParent() boxes = nil collectgarbage()"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    step();
    EXPECT_EQ(eval("kept:getShapeA() == nil and kept:getShapeB() == nil"), "true");
    EXPECT_EQ(eval("kept:getContactData().POINT_MAX"), "4");
    // Gives back the handler's `retain`. The userdata stays in `kept` but must now read as null,
    // and a call on it must raise.
    ASSERT_EQ(run("kept:release()"), "");
    EXPECT_EQ(eval("tolua.isnull(kept)"), "true");
    EXPECT_NE(run("kept:getEventCode()"), "");
}

// Handlers that change the world under the step or keep a record for the
// next phase: the changes are refused or wait, the record reads destroyed.
TEST_F(PbContactTest, HandlersThatMeddleWithTheStep)
{
    ASSERT_EQ(run(kPbDropScript), "");
    ASSERT_EQ(run(R"(
        ground:setContactTestBitmask(-1)
        for _, b in ipairs(boxes) do b:setContactTestBitmask(-1) end
        late = {}
        listener = cc.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function(c)
            local body = c:getShapeA():getBody()
            late.begins = (late.begins or 0) + 1
            late.added = body:addShape(cc.PhysicsShapeCircle:create(3))
            body:removeAllShapes()
            body:setMass(0/0)
            return true
        end, 53)
        listener:registerScriptHandler(function(c, s) keptPre = s return true end, 54)
        listener:registerScriptHandler(function(c, s)
            late.pre = pcall(keptPre.getFriction, keptPre)
            late.post = s:getFriction()
        end, 55)
        listener:registerScriptHandler(function(c) c:getShapeB():getBody():removeFromWorld() end, 56)
        cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    )"),
              "");
    // Box 1 to 3 all fall with masks set here, and the separate handler takes a body out of the
    // world while the event is being delivered.
    steps(120);
    // `addShape` inside a begin handler must return nil. At least three begins show that the
    // handler kept being called after its attempts to strip the shapes and set a NaN mass.
    EXPECT_EQ(eval("late.begins >= 3 and late.added == nil"), "true");
    // `pcall` returns false first when the call raises: the pre-solve record is already dead in
    // the post-solve phase of the same contact.
    EXPECT_EQ(eval("late.pre"), "false");
    EXPECT_EQ(eval("type(late.post)"), "number");
    // Nothing was lost: every box still has its shape and a finite place.
    EXPECT_EQ(eval("(function() for _, b in ipairs(boxes) do local p = b:getPosition() "
                   "if #b:getShapes() ~= 1 or p.y ~= p.y then return false end end return true end)()"),
              "true");
}

// A contact whose record counts more points than it stores: the table holds
// the stored ones only; a negative count holds none.
class PbContactProbe : public cc::PhysicsContact {
public:
    // Stores `count` unchecked while filling all the slots that exist. Point i is (i, 10i), so its
    // y tells which slot a Lua entry came from.
    explicit PbContactProbe(int count)
    {
        _contactData = new cc::PhysicsContactData();
        _contactData->count = count;
        for (int i = 0; i < cc::PhysicsContactData::POINT_MAX; ++i)
            _contactData->points[i] = cc::Vec2(float(i), float(10 * i));
        _contactData->normal = cc::Vec2(0, 1);
    }
};

TEST_F(PbContactTest, ContactDataHoldsAtMostTheStoredPoints)
{
    // One count above the capacity, one negative and one in range: 7 gives 4 points, -3 gives none
    // and 2 gives 2.
    for (int count : {7, -3, 2}) {
        auto* probe = new PbContactProbe(count);
        cc::object_to_luaval(L, "cc.PhysicsContact", probe);
        lua_setglobal(L, "probe");
        const int expected = count < 0 ? 0 : std::min(count, 4);
        EXPECT_EQ(eval("#probe:getContactData().points"), std::to_string(expected)) << count;
        if (expected > 0) {
            // Lua index n is slot n - 1. With a count of 7 the last entry is points[4], whose y is
            // 30; with 2 it is points[2], whose y is 10.
            EXPECT_EQ(eval("probe:getContactData().points[" + std::to_string(expected) + "].y"),
                      std::to_string(10 * (expected - 1)));
        }
        EXPECT_EQ(eval("probe:getContactData().points[" + std::to_string(expected + 1) + "]"), "nil");
        EXPECT_EQ(eval("probe:getPreContactData()"), "nil");
        // Not in a world: no shapes.
        EXPECT_EQ(eval("probe:getShapeA()"), "nil");
        // The probe was made with `new` and has a single reference, so this destroys it, and the
        // global userdata must notice.
        probe->release();
        EXPECT_EQ(eval("tolua.isnull(probe)"), "true");
    }
}

// Covers creation, matching and error texts without any world: the shapes are handed to `hitTest`
// directly.
TEST_F(PbContactTest, ListenerCreatesHitTestsAndTexts)
{
    // The group 5.7 must be cut to 5, or the group listener would not match `sc` in the table
    // below.
    ASSERT_EQ(run("a = cc.PhysicsBody:createBox({width = 1, height = 1}) b = cc.PhysicsBody:createCircle(1) "
                  "c = cc.PhysicsBody:createCircle(2) "
                  "sa, sb, sc = a:getFirstShape(), b:getFirstShape(), c:getFirstShape() "
                  "wb = cc.EventListenerPhysicsContactWithBodies:create(a, b) "
                  "ws = cc.EventListenerPhysicsContactWithShapes:create(sa, sc) "
                  "sc:setGroup(5) wg = cc.EventListenerPhysicsContactWithGroup:create(5.7)"),
              "");
    EXPECT_EQ(eval("tolua.type(wb) .. ' ' .. tolua.type(ws) .. ' ' .. tolua.type(wg)"),
              "cc.EventListenerPhysicsContactWithBodies cc.EventListenerPhysicsContactWithShapes "
              "cc.EventListenerPhysicsContactWithGroup");
    EXPECT_EQ(eval("tolua.type(cc.EventListenerPhysicsContact:create())"), "cc.EventListenerPhysicsContact");
    // The bodies and shapes listeners match their pair in either order. The group listener needs
    // only one shape in the group: (sa, sc) matches although only `sc` was given group 5.
    struct Hit {
        const char* call;
        const char* expected;
    } hits[] = {
        {"wb:hitTest(sa, sb)", "true"}, {"wb:hitTest(sb, sa)", "true"}, {"wb:hitTest(sa, sc)", "false"},
        {"ws:hitTest(sc, sa)", "true"}, {"ws:hitTest(sa, sb)", "false"}, {"wg:hitTest(sa, sc)", "true"},
        {"wg:hitTest(sa, sb)", "false"},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(eval(h.call), h.expected) << h.call;

    // The last two arguments of `countText` are the number given and the number expected. The rows
    // cover wrong counts, nil, arguments of the wrong type, and methods called through the class
    // table with a foreign or nil `self`.
    struct Case {
        const char* code;
        std::string text;
    } cases[] = {
        {"cc.EventListenerPhysicsContact:create(1)", countText(kStaticCount, "cc.EventListenerPhysicsContact:create", 1, 0)},
        {"cc.EventListenerPhysicsContactWithBodies:create(a)",
         countText(kStaticCount, "cc.EventListenerPhysicsContactWithBodies:create", 1, 2)},
        {"cc.EventListenerPhysicsContactWithBodies:create(a, nil)",
         invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithBodies_create")},
        {"cc.EventListenerPhysicsContactWithBodies:create(sa, sb)",
         invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithBodies_create")},
        {"cc.EventListenerPhysicsContactWithShapes:create(a, b)",
         invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithShapes_create")},
        {"cc.EventListenerPhysicsContactWithGroup:create('g')",
         invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithGroup_create")},
        {"wb:hitTest(sa)", countText(kMethodCount, "cc.EventListenerPhysicsContactWithBodies:hitTest", 1, 2)},
        {"wb:hitTest(nil, sb)", invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithBodies_hitTest")},
        {"wg:hitTest(sa, a)", invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithGroup_hitTest")},
        {"cc.EventListenerPhysicsContactWithBodies.hitTest(ws, sa, sb)",
         invalidArgs("lua_cc_physics_EventListenerPhysicsContactWithBodies_hitTest")},
        {"cc.PhysicsContact.getShapeA(wb)", invalidArgs("lua_cc_physics_PhysicsContact_getShapeA")},
        {"cc.PhysicsContactPreSolve.getFriction(nil)", invalidArgs("lua_cc_physics_PhysicsContactPreSolve_getFriction")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.text) << c.code;

    // A listener keeps its bodies by address only: one that outlived them
    // still answers, and matches nothing.
    ASSERT_EQ(run("wb:retain() a, b = nil, nil collectgarbage()"), "");
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.isnull(sa)"), "true");
    ASSERT_EQ(run("sc2 = cc.PhysicsBody:createCircle(3):getFirstShape()"), "");
    // The same shape is passed twice on purpose. The listener needs two different bodies, so this
    // cannot match even if the new body was allocated at the address of a dead one.
    EXPECT_EQ(eval("wb:hitTest(sc2, sc2)"), "false");
    ASSERT_EQ(run("wb:release()"), "");
}

} // namespace
