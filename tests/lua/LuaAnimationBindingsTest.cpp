// Sprite frames, frame animations, camera actions and the action manager in
// Lua: every class with its base and functions, the error texts of wrong
// calls, hostile calls on every function, and the engine really doing the
// work (an animation showing each frame's rectangle at its time, cameras
// moving nodes as the same cameras built in C++, a manager stepping,
// pausing and removing actions).
#include "LuaTestSupport.h"

#include "2d/actions/ActionCamera.h"
#include "2d/actions/ActionInstant.h"
#include "2d/actions/ActionInterval.h"
#include "2d/actions/ActionManager.h"
#include "2d/Animation.h"
#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "lua/LuaConversions.h"

#include <cstdio>
#include <string>

using namespace cc;

namespace {

using LuaAnimationBindingsTest = corvid::test::LuaTest;

// Passed to countText for calls on an object and also for new, whose error names the class twice,
// as in cc.ActionCamera:ActionCamera.
const char* const kAnimMethod = corvid::test::kMethodCount;
// Passed to countText for class functions such as cc.Animate:create. Where a function takes
// optional arguments the smallest count is the one reported: createWithSpriteFrames({}, 1, 2, 3)
// passes 4 and the text says 1 was expected.
const char* const kAnimStatic = corvid::test::kStaticCount;
// Passed to countText for creators with several signatures. When no signature fits, even a wrong
// type ends in the count text, so cc.SpriteFrame:create({}, {}) reports 2 arguments where 2 were
// expected.
const char* const kAnimOverload = corvid::test::kOverloadCount;

// Objects every test can use: a texture, three frames of it with distinct
// rectangles, a sprite and a node (all retained; released by animRelease).
const char* const kAnimFixture = R"(
    keep = {}
    function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
    function animRelease() for _, o in ipairs(keep) do o:release() end; keep = {} end
    tex = cc.Sprite:create():getTexture()
    frames = {}
    for i = 1, 3 do
        frames[i] = live(cc.SpriteFrame:createWithTexture(tex, {x = 10 * i, y = i, width = 4 + i, height = 5}))
    end
    sprite = live(cc.Sprite:create())
    node = live(cc.Node:create())
)";

} // namespace

// Compares what describeClass reports with one string per class: the base, a colon, then the
// class's own function names in alphabetical order. Inherited functions are not listed, so a
// binding that is added, dropped or moved to the base makes the comparison fail.
TEST_F(LuaAnimationBindingsTest, EveryClassHasItsBaseAndExactlyItsFunctions)
{
    // One row per class. The number of names in a row also enters the function total that
    // HostileCallsRaiseOrReturn checks, so a new binding means changing both places.
    struct {
        const char* type;
        const char* expected;
    } classes[] = {
        {"cc.SpriteFrame",
         "cc.Ref: clone create createWithTexture getOffset getOffsetInPixels getOriginalSize getOriginalSizeInPixels "
         "getRect getRectInPixels getTexture isRotated setOffset setOffsetInPixels setOriginalSize "
         "setOriginalSizeInPixels setRect setRectInPixels setRotated setTexture"},
        {"cc.AnimationFrame",
         "cc.Ref: clone create getDelayUnits getSpriteFrame getUserInfo setDelayUnits setSpriteFrame setUserInfo"},
        {"cc.Animation",
         "cc.Ref: addSpriteFrame addSpriteFrameWithFile addSpriteFrameWithTexture clone create createWithSpriteFrames "
         "getDelayPerUnit getDuration getFrames getLoops getRestoreOriginalFrame getTotalDelayUnits setDelayPerUnit "
         "setFrames setLoops setRestoreOriginalFrame"},
        {"cc.Animate", "cc.ActionInterval: create getAnimation setAnimation"},
        {"cc.ActionCamera", "cc.ActionInterval: getCenter getEye getUp new reverse setCenter setEye setUp"},
        {"cc.OrbitCamera", "cc.ActionCamera: create sphericalRadius"},
        {"cc.ActionManager",
         "cc.Ref: addAction getActionByTag getNumberOfRunningActionsInTarget new pauseAllRunningActions pauseTarget "
         "removeAction removeActionByTag removeAllActions removeAllActionsByTag removeAllActionsFromTarget resumeTarget "
         "resumeTargets update"},
    };
    // EXPECT rather than ASSERT, so a mismatch in one class does not hide those in the classes
    // after it; the streamed type says which row failed.
    for (const auto& c : classes)
        EXPECT_EQ(describeClass(c.type), c.expected) << c.type;
    // Objects arrive as their most derived registered class.
    ASSERT_EQ(run(kAnimFixture), "");
    EXPECT_EQ(eval("tolua.type(cc.Animate:create(cc.Animation:createWithSpriteFrames(frames, 0.1)))"), "cc.Animate");
    // The clone must come back as an orbit camera too, not as the camera or interval action it
    // derives from.
    EXPECT_EQ(eval("tolua.type(cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0):clone())"), "cc.OrbitCamera");
    // The two names are joined without a separator, which is why the expected text runs them
    // together.
    EXPECT_EQ(eval("tolua.type(cc.ActionCamera:new()) .. tolua.type(cc.ActionManager:new())"),
              "cc.ActionCameracc.ActionManager");
    // Undoes the retain that live() took on each fixture object. Without it those references would
    // outlast the test.
    ASSERT_EQ(run("animRelease()"), "");
}

// Runs wrong calls one by one against a shared set of live objects and compares the error with the
// exact text for its kind: a wrong count, arguments of the wrong type, or a destroyed object as
// argument. The texts are built by the shared helpers, so a row states just the function name and
// the numbers.
TEST_F(LuaAnimationBindingsTest, WrongCallsRaiseTheTextsOfTheirRows)
{
    ASSERT_EQ(run(kAnimFixture), "");
    // These are globals because the rows below run as chunks of their own and could not see
    // locals. deadNode is the one object not passed through live(), so the autorelease pool holds
    // its last reference.
    ASSERT_EQ(run(R"(
        f = frames[1]
        af = live(cc.AnimationFrame:create(f, 1, {}))
        an = live(cc.Animation:createWithSpriteFrames(frames, 0.1))
        am = live(cc.Animate:create(an))
        cam = live(cc.ActionCamera:new())
        orbit = live(cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0))
        mgr = live(cc.ActionManager:new())
        act = live(cc.MoveBy:create(1, {x = 1, y = 1}))
        deadNode = cc.Node:create()
    )"),
              "");
    // Clearing the pool destroys deadNode while the Lua variable still refers to it. The others
    // survive on the retain from live().
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Without this check a node that happened to survive would make the dead-argument rows fail
    // for a misleading reason.
    ASSERT_EQ(eval("tolua.isnull(deadNode)"), "true");
    // A complete rectangle, so that in the rows using it the argument count is the sole thing
    // wrong.
    const char* rect = "{x = 0, y = 0, width = 1, height = 1}";
    // The code of a row is also its failure message. Both members are std::string because some
    // rows join the rectangle text in and the expected texts are built by function calls.
    struct Case {
        std::string code;
        // Counts leave out the receiver: f:setRotated() gives 0 of 1. With a dot instead of a
        // colon the first argument takes the receiver's place, so cc.SpriteFrame.create('a.png',
        // {}) counts as 1. A function with one signature reports a bad type as invalid arguments,
        // as cam:setUp(5) does, but setEye accepts a table or three numbers, so cam:setEye(5)
        // falls through both and reports 1 of 1. deadArgument numbers positions the same way:
        // deadNode in addAction is argument 2.
        std::string expected;
    } cases[] = {
        // sprite frames
        {"f:setRotated()", corvid::test::countText(kAnimMethod, "cc.SpriteFrame:setRotated", 0, 1)},
        {"f:getRect(1)", corvid::test::countText(kAnimMethod, "cc.SpriteFrame:getRect", 1, 0)},
        {"f:setRotated(1)", corvid::test::invalidArgs("lua_cc_SpriteFrame_setRotated")},
        {"f:setRect(5)", corvid::test::invalidArgs("lua_cc_SpriteFrame_setRect")},
        {"f:setTexture(nil)", corvid::test::invalidArgs("lua_cc_SpriteFrame_setTexture")},
        {"f:setTexture(f)", corvid::test::invalidArgs("lua_cc_SpriteFrame_setTexture")},
        {std::string("cc.SpriteFrame:create('a.png', ") + rect + ", true)",
         corvid::test::countText(kAnimOverload, "cc.SpriteFrame:create", 3, 2)},
        {std::string("cc.SpriteFrame:create('a.png', ") + rect + ", true, {x = 1, y = 1})",
         corvid::test::countText(kAnimOverload, "cc.SpriteFrame:create", 4, 2)},
        {"cc.SpriteFrame:create({}, {})", corvid::test::countText(kAnimOverload, "cc.SpriteFrame:create", 2, 2)},
        {"cc.SpriteFrame.create('a.png', {})", corvid::test::countText(kAnimOverload, "cc.SpriteFrame:create", 1, 2)},
        {"cc.SpriteFrame:createWithTexture(nil, {})", corvid::test::countText(kAnimOverload, "cc.SpriteFrame:createWithTexture", 2, 2)},
        {"cc.SpriteFrame:createWithTexture(tex, {}, 1, {}, {})",
         corvid::test::countText(kAnimOverload, "cc.SpriteFrame:createWithTexture", 5, 2)},
        // animation frames
        {"cc.AnimationFrame:create(f, 1)", corvid::test::countText(kAnimStatic, "cc.AnimationFrame:create", 2, 3)},
        {"cc.AnimationFrame:create(nil, 1, {})", corvid::test::invalidArgs("lua_cc_AnimationFrame_create")},
        {"cc.AnimationFrame:create(f, 'x', {})", corvid::test::invalidArgs("lua_cc_AnimationFrame_create")},
        {"af:setSpriteFrame(nil)", corvid::test::invalidArgs("lua_cc_AnimationFrame_setSpriteFrame")},
        {"af:setSpriteFrame(af)", corvid::test::invalidArgs("lua_cc_AnimationFrame_setSpriteFrame")},
        {"af:setUserInfo(5)", corvid::test::invalidArgs("lua_cc_AnimationFrame_setUserInfo")},
        {"af:setDelayUnits()", corvid::test::countText(kAnimMethod, "cc.AnimationFrame:setDelayUnits", 0, 1)},
        // animations
        {"cc.Animation:create(1)", corvid::test::countText(kAnimOverload, "cc.Animation:create", 1, 0)},
        {"cc.Animation:create({}, 'x')", corvid::test::countText(kAnimOverload, "cc.Animation:create", 2, 0)},
        {"cc.Animation:create({}, 1, 2, 3)", corvid::test::countText(kAnimOverload, "cc.Animation:create", 4, 0)},
        {"cc.Animation:createWithSpriteFrames()", corvid::test::countText(kAnimStatic, "cc.Animation:createWithSpriteFrames", 0, 1)},
        {"cc.Animation:createWithSpriteFrames({}, 1, 2, 3)",
         corvid::test::countText(kAnimStatic, "cc.Animation:createWithSpriteFrames", 4, 1)},
        {"cc.Animation:createWithSpriteFrames(5)", corvid::test::invalidArgs("lua_cc_Animation_createWithSpriteFrames")},
        {"cc.Animation:createWithSpriteFrames({}, true)", corvid::test::invalidArgs("lua_cc_Animation_createWithSpriteFrames")},
        {"an:addSpriteFrame(nil)", corvid::test::invalidArgs("lua_cc_Animation_addSpriteFrame")},
        {"an:addSpriteFrameWithTexture(nil, {})", corvid::test::invalidArgs("lua_cc_Animation_addSpriteFrameWithTexture")},
        {"an:addSpriteFrameWithTexture(tex)", corvid::test::countText(kAnimMethod, "cc.Animation:addSpriteFrameWithTexture", 1, 2)},
        {"an:setFrames(5)", corvid::test::invalidArgs("lua_cc_Animation_setFrames")},
        {"an:setLoops('x')", corvid::test::invalidArgs("lua_cc_Animation_setLoops")},
        {"an:getFrames(1)", corvid::test::countText(kAnimMethod, "cc.Animation:getFrames", 1, 0)},
        // the animate action
        {"cc.Animate:create()", corvid::test::countText(kAnimStatic, "cc.Animate:create", 0, 1)},
        {"cc.Animate:create(nil)", corvid::test::invalidArgs("lua_cc_Animate_create")},
        {"cc.Animate:create(f)", corvid::test::invalidArgs("lua_cc_Animate_create")},
        {"am:setAnimation(nil)", corvid::test::invalidArgs("lua_cc_Animate_setAnimation")},
        {"am:getAnimation(an)", corvid::test::countText(kAnimMethod, "cc.Animate:getAnimation", 1, 0)},
        // camera actions
        {"cc.ActionCamera:new(1)", corvid::test::countText(kAnimMethod, "cc.ActionCamera:ActionCamera", 1, 0)},
        {"cam:setEye(1, 2)", corvid::test::countText(kAnimMethod, "cc.ActionCamera:setEye", 2, 1)},
        {"cam:setEye(1, 2, 'x')", corvid::test::countText(kAnimMethod, "cc.ActionCamera:setEye", 3, 1)},
        {"cam:setEye(5)", corvid::test::countText(kAnimMethod, "cc.ActionCamera:setEye", 1, 1)},
        {"cam:setUp(5)", corvid::test::invalidArgs("lua_cc_ActionCamera_setUp")},
        {"cam:setCenter()", corvid::test::countText(kAnimMethod, "cc.ActionCamera:setCenter", 0, 1)},
        {"cam:reverse(1)", corvid::test::countText(kAnimMethod, "cc.ActionCamera:reverse", 1, 0)},
        {"cc.OrbitCamera:create(1, 2, 3, 4, 5, 6)", corvid::test::countText(kAnimStatic, "cc.OrbitCamera:create", 6, 7)},
        {"cc.OrbitCamera:create(1, 2, 3, 4, 5, 6, 'x')", corvid::test::invalidArgs("lua_cc_OrbitCamera_create")},
        {"orbit:sphericalRadius()", corvid::test::countText(kAnimMethod, "cc.OrbitCamera:sphericalRadius", 0, 3)},
        // the action manager
        {"cc.ActionManager:new(1)", corvid::test::countText(kAnimMethod, "cc.ActionManager:ActionManager", 1, 0)},
        {"mgr:addAction(act, node)", corvid::test::countText(kAnimMethod, "cc.ActionManager:addAction", 2, 3)},
        {"mgr:addAction(nil, node, false)", corvid::test::invalidArgs("lua_cc_ActionManager_addAction")},
        {"mgr:addAction(act, nil, false)", corvid::test::invalidArgs("lua_cc_ActionManager_addAction")},
        {"mgr:addAction(act, deadNode, false)", corvid::test::deadArgument(2, "lua_cc_ActionManager_addAction")},
        {"mgr:getActionByTag(1, nil)", corvid::test::invalidArgs("lua_cc_ActionManager_getActionByTag")},
        {"mgr:removeActionByTag('x', node)", corvid::test::invalidArgs("lua_cc_ActionManager_removeActionByTag")},
        {"mgr:removeAction(nil)", corvid::test::invalidArgs("lua_cc_ActionManager_removeAction")},
        {"mgr:pauseTarget(deadNode)", corvid::test::deadArgument(1, "lua_cc_ActionManager_pauseTarget")},
        {"mgr:resumeTarget(act)", corvid::test::invalidArgs("lua_cc_ActionManager_resumeTarget")},
        {"mgr:getNumberOfRunningActionsInTarget(nil)", corvid::test::invalidArgs("lua_cc_ActionManager_getNumberOfRunningActionsInTarget")},
        {"mgr:removeAllActionsFromTarget(nil)", corvid::test::invalidArgs("lua_cc_ActionManager_removeAllActionsFromTarget")},
        {"mgr:removeAllActionsByTag(1)", corvid::test::countText(kAnimMethod, "cc.ActionManager:removeAllActionsByTag", 1, 2)},
        {"mgr:resumeTargets(5)", corvid::test::invalidArgs("lua_cc_ActionManager_resumeTargets")},
        {"mgr:update()", corvid::test::countText(kAnimMethod, "cc.ActionManager:update", 0, 1)},
        {"mgr:pauseAllRunningActions(1)", corvid::test::countText(kAnimMethod, "cc.ActionManager:pauseAllRunningActions", 1, 0)},
    };
    // Rows run in order in one Lua state, and a failing row does not stop the later ones.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.code), c.expected) << c.code;
    // The position of the calling chunk comes first.
    expectError("cam:setEye(1, 2)", corvid::test::countText(kAnimMethod, "cc.ActionCamera:setEye", 2, 1));
    // The receiver must be a live object of the class.
    EXPECT_NE(errorOf("cc.SpriteFrame.getRect(nil)"), "");
    // act is a live action of another class. For these receiver checks it is enough that some
    // error is raised; its text is not compared.
    EXPECT_NE(errorOf("cc.Animate.getAnimation(act)"), "");
    // A destroyed object as receiver, which must be refused before its memory is used.
    EXPECT_NE(errorOf("cc.ActionManager.removeAllActions(deadNode)"), "");
    // A plain table carries no object at all.
    EXPECT_NE(errorOf("cc.ActionCamera.getEye({})"), "");
    ASSERT_EQ(run("animRelease()"), "");
}

// One script exercises the setters and getters and stores each outcome as a short string in the
// global r; the comparisons follow in C++. A failure therefore names the entry in r that differs.
// The themes are that getters return copies, that missing table fields read as zero, and that
// reference counts go up and down by the right amount.
TEST_F(LuaAnimationBindingsTest, SpriteFramesAndAnimationsKeepWhatTheyAreGiven)
{
    ASSERT_EQ(run(kAnimFixture), "");
    // Values that are joined with commas come from different getters on purpose, so a points
    // setter is checked through the pixels getter and the other way round.
    ASSERT_EQ(run(R"(
        r = {}
        local f = frames[2]
        local rect = f:getRect(); rect.x = 999
        r.rect = f:getRect().x .. "," .. f:getRectInPixels().width
        f:setRect({x = 1, y = 2, width = 3}); r.set = f:getRectInPixels().y .. "," .. f:getRect().height
        f:setOriginalSize({width = 7, height = 8}); f:setOriginalSizeInPixels({width = 70, height = 80})
        r.orig = f:getOriginalSize().width .. "," .. f:getOriginalSizeInPixels().height
        f:setOffset({x = 2}); r.off = f:getOffsetInPixels().x .. "," .. f:getOffsetInPixels().y
        f:setRotated(true); r.rot = tostring(f:isRotated()) .. tolua.type(f:clone()) .. tostring(f:clone() ~= f)
        r.tex = f:getTexture() == tex
        local five = cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 2, height = 2}, true, {x = 3, y = 4},
                                                      {width = 9, height = 9})
        r.five = tostring(five:isRotated()) .. "," .. five:getOffsetInPixels().y .. "," .. five:getOriginalSizeInPixels().width
        local byName = cc.SpriteFrame:create("missing.png", {x = 1, y = 1, width = 2, height = 2})
        r.byName = tolua.type(byName) .. "," .. tostring(byName:isRotated()) .. "," .. byName:getRect().width

        -- animation frames: nested user information round-trips; the frame
        -- is retained by the animation frame
        local af = cc.AnimationFrame:create(frames[1], 2.5, {name = "a", list = {1, 2, {deep = true}}, sub = {k = "v"}})
        local info = af:getUserInfo()
        r.info = info.name .. #info.list .. tostring(info.list[3].deep) .. info.sub.k .. af:getDelayUnits()
        af:setUserInfo({only = 1}); r.info2 = af:getUserInfo().only .. tostring(af:getUserInfo().name)
        r.afclone = tolua.type(af:clone()) .. tostring(af:clone():getSpriteFrame() ~= frames[1])
        afKept = live(af)
        before = frames[3]:getReferenceCount()
        af:setSpriteFrame(frames[3]); r.retained = frames[3]:getReferenceCount() - before
        af:setSpriteFrame(frames[3]); r.again = frames[3]:getReferenceCount() - before

        -- animations
        local a = cc.Animation:createWithSpriteFrames(frames)
        r.defaults = a:getDelayPerUnit() .. "," .. a:getLoops() .. "," .. a:getTotalDelayUnits() .. "," .. #a:getFrames()
        local e = cc.Animation:create()
        r.empty = #e:getFrames() .. "," .. e:getLoops() .. "," .. e:getDuration()
        local two = cc.Animation:create({af, afKept:clone()}, 0.2)
        r.two = two:getLoops() .. "," .. two:getDuration()
        local three = cc.Animation:create({af, 5, af}, 0.1, 3)
        r.other = tostring(pcall(cc.Animation.create, cc.Animation, {af, node, af}, 0.1, 3))
        r.three = #three:getFrames() .. "," .. three:getLoops()
        a:setLoops(4294967295); r.loops = a:getLoops()
        a:setLoops(-5); r.loops2 = a:getLoops()
        r.fresh = tostring(a:getFrames() ~= a:getFrames()) .. tolua.type(a:getFrames()[1])
        a:addSpriteFrame(frames[3]); a:addSpriteFrameWithTexture(tex, {x = 0, y = 0, width = 1, height = 1})
        a:addSpriteFrameWithFile("missing.png")
        r.added = #a:getFrames() .. "," .. a:getTotalDelayUnits()
        a:setDelayPerUnit(0.5); a:setRestoreOriginalFrame(true)
        r.clone = a:clone():getDuration() .. tostring(a:clone():getRestoreOriginalFrame()) .. #a:clone():getFrames()
        local held = a:getFrames()[1]
        local count = held:getReferenceCount()
        e:setFrames({held, held}); r.setFrames = held:getReferenceCount() - count .. "," .. #e:getFrames()
        e:setFrames({}); r.cleared = held:getReferenceCount() - count
    )"),
              "");
    // frames[2] has x = 10 * 2 and width = 4 + 2. The 999 written into the returned table changed
    // that table, not the frame.
    EXPECT_EQ(eval("r.rect"), "20,6");
    // The rectangle was given without a height, which reads as 0 instead of keeping the old 5.
    EXPECT_EQ(eval("r.set"), "2,0");
    // The size in points and the size in pixels are stored separately: setting 70 by 80 pixels
    // leaves the 7 by 8 points as they were.
    EXPECT_EQ(eval("r.orig"), "7,80");
    // Unlike the original size, an offset set in points does reach the pixel value. The y that was
    // left out becomes 0.
    EXPECT_EQ(eval("r.off"), "2,0");
    // Three results in a row: the rotated flag, the class of a clone, and that the clone is a
    // different object.
    EXPECT_EQ(eval("r.rot"), "truecc.SpriteFrametrue");
    EXPECT_EQ(eval("r.tex"), "true");
    // The long form takes the rotated flag, the offset and the original size in that order, hence
    // true, y = 4 and width 9.
    EXPECT_EQ(eval("r.five"), "true,4,9");
    // Creating a frame by name succeeds even though the image does not exist; the short form
    // leaves it unrotated.
    EXPECT_EQ(eval("r.byName"), "cc.SpriteFrame,false,2");
    // The parts are the name "a", the list length 3, the boolean nested inside the third list
    // entry, the "v" from the sub-table and the 2.5 delay units.
    EXPECT_EQ(eval("r.info"), "a3truev2.5");
    // setUserInfo replaces the whole table rather than merging into it, so the earlier name is
    // gone.
    EXPECT_EQ(eval("r.info2"), "1nil");
    // Cloning an animation frame clones its sprite frame as well; the copy does not share
    // frames[1].
    EXPECT_EQ(eval("r.afclone"), "cc.AnimationFrametrue");
    // The first assignment adds one reference. Assigning the same frame again must leave the count
    // there, neither leaking a reference nor dropping one.
    EXPECT_EQ(eval("r.retained .. ',' .. r.again"), "1,1");
    // With just a frame list the delay per unit is 0 and there is one loop. Three frames at one
    // unit each make three units.
    EXPECT_EQ(eval("r.defaults"), "0,1,3,3");
    // An animation without frames still has one loop, and its duration is 0.
    EXPECT_EQ(eval("r.empty"), "0,1,0");
    // Two frames of 2.5 units make 5 units, and 5 * 0.2 s is 1 s. The loop count was left out and
    // becomes 1.
    EXPECT_EQ(eval("r.two"), "1,1");
    // The number 5 is skipped and af, listed twice, counts twice.
    EXPECT_EQ(eval("r.three"), "2,3") << "entries that are no objects are left out";
    // pcall returns its status first and tostring takes just that value. A number in the list is
    // skipped, but an object of the wrong class is an error.
    EXPECT_EQ(eval("r.other"), "false") << "a node among the frames refuses the list";
    // 4294967295 is the largest unsigned 32-bit value and must come back whole. A negative count
    // becomes 0 instead of wrapping round to 4294967291.
    EXPECT_EQ(eval("r.loops .. ',' .. r.loops2"), "4294967295,0");
    // getFrames builds a new table on every call, so a script that edits the result does not
    // change the animation; setFrames is the way to do that.
    EXPECT_EQ(eval("r.fresh"), "truecc.AnimationFrame");
    // Three frames to begin with, one from addSpriteFrame and one from the texture; each adds one
    // delay unit.
    EXPECT_EQ(eval("r.added"), "5,5") << "an image that does not load adds no frame";
    // 5 units at 0.5 s last 2.5 s, and the clone carries over the restore flag and the frame
    // count.
    EXPECT_EQ(eval("r.clone"), "2.5true5");
    // The same frame listed twice is held twice, once per entry.
    EXPECT_EQ(eval("r.setFrames"), "2,2");
    // An empty table empties the animation, which gives back both references.
    EXPECT_EQ(eval("r.cleared"), "0");
    ASSERT_EQ(run("animRelease()"), "");
}

// An Animate stepped from Lua shows each frame's rectangle from its split
// time on, loops, and restores the original frame at its end.
TEST_F(LuaAnimationBindingsTest, AnimateShowsEachFramesRectangleAtItsTime)
{
    ASSERT_EQ(run(kAnimFixture), "");
    // Delay units 1, 2, 1 of 0.1 s: frames from 0, 0.1 and 0.3 s; two loops.
    ASSERT_EQ(run(R"(
        local list = {}
        for i, units in ipairs({1, 2, 1}) do list[i] = cc.AnimationFrame:create(frames[i], units, {}) end
        anim = live(cc.Animation:create(list, 0.1, 2))
        anim:setRestoreOriginalFrame(true)
        sprite:setTextureRect({x = 50, y = 60, width = 7, height = 8})
        animate = live(cc.Animate:create(anim))
        shown = {}
        local function look(at)
            shown[#shown + 1] = at .. ":" .. sprite:getSpriteFrame():getRect().x .. "/" .. sprite:getTextureRect().width
        end
        animate:startWithTarget(sprite)
        animate:step(0); look(0)
        local t = 0
        for _, dt in ipairs({0.05, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}) do
            t = t + dt; animate:step(dt); look(string.format("%.2f", t))
        end
        done = animate:isDone()
        animate:stop()
        look("stop")
        r = {dur = animate:getDuration(), same = animate:getAnimation() == anim}
    )"),
              "");
    // Frame i shows x = 10 * i and width 4 + i, so 10/5, 20/6 and 30/7. One loop is 4 units, 0.4
    // s, and 0.45 s is therefore 0.05 s into the second loop, back at 10/5. Past the end at 0.85 s
    // the last frame stays until stop() restores the rectangle set before the start, x = 50 and
    // width 7. The sampled times lie halfway between multiples of 0.1 s, so float rounding cannot
    // push one across a frame change. The initial step(0) is needed because an interval action's
    // first step just starts its clock.
    EXPECT_EQ(eval("table.concat(shown, ' ')"),
              "0:10/5 0.05:10/5 0.15:20/6 0.25:20/6 0.35:30/7 0.45:10/5 0.55:20/6 0.65:20/6 0.75:30/7 0.85:30/7 stop:50/7");
    // 0.85 s have been stepped, past the 0.8 s duration.
    EXPECT_EQ(eval("done"), "true");
    EXPECT_EQ(eval("r.same"), "true");
    // 4 units * 0.1 s * 2 loops. The tolerance is there because 0.1 is not exact in a float.
    EXPECT_EQ(eval("math.abs(r.dur - 0.8) < 1e-6"), "true");

    // A new animation after the start: its frames and split times are used
    // (the duration stays the one of the first animation, 0.8 s).
    ASSERT_EQ(run(R"(
        local one = cc.Animation:createWithSpriteFrames({frames[3], frames[1]}, 0.2)
        animate:startWithTarget(sprite)
        animate:setAnimation(one)
        animate:step(0); a1 = sprite:getTextureRect().x
        animate:step(0.5); a2 = sprite:getTextureRect().x
    )"),
              "");
    // The new animation has two equal frames and one loop, so it changes frame halfway. 0.5 s of
    // the unchanged 0.8 s is 0.625, past the half, and frames[1] with x = 10 is showing. Timed as
    // a double loop, 0.625 would fall in the first half of the second pass and show 30.
    EXPECT_EQ(eval("a1 .. ',' .. a2"), "30,10");

    // Stopping an animation whose sprite is gone drops the target instead of
    // restoring the first frame into the freed sprite (the address
    // sanitizer sees that write).
    ASSERT_EQ(run(R"(
        goneSprite = cc.Sprite:create()
        deadAnimate = live(cc.Animate:create(anim))
        deadAnimate:startWithTarget(goneSprite); deadAnimate:step(0.15)
    )"),
              "");
    // The action does not retain its target, so the pool's release is the sprite's last and
    // destroys it while deadAnimate is still running on it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(goneSprite)"), "true");
    // anim has its restore flag set, which makes stop() the call that would write to the sprite.
    ASSERT_EQ(run("deadAnimate:stop(); stoppedTarget = deadAnimate:getTarget()"), "");
    // nil shows that the pointer itself was dropped, so a later call on the action cannot reach
    // the freed sprite either.
    EXPECT_EQ(eval("stoppedTarget"), "nil");
    ASSERT_EQ(run("animRelease()"), "");
}

// Camera actions: the eye from three numbers or one table, applied to the
// node as the same camera built in C++; a target that is gone is not
// touched; the reverse is not typed as a camera.
TEST_F(LuaAnimationBindingsTest, CamerasMoveTheirNodesAndLeaveDeadTargetsAlone)
{
    ASSERT_EQ(run(kAnimFixture), "");
    ASSERT_EQ(run(R"(
        r = {}
        cam = live(cc.ActionCamera:new())
        local eye = cam:getEye(); eye.x = 5
        r.default = cam:getEye().x .. "," .. cam:getUp().y .. "," .. cam:getCenter().z
        cam:setEye(1, 2, 3); local a = cam:getEye()
        cam:setEye({x = 1, y = 2, z = 3}); local b = cam:getEye()
        r.same = a.x == b.x and a.y == b.y and a.z == b.z and a.z == 3
        cam:setEye({x = 4}); r.partial = cam:getEye().x .. "," .. cam:getEye().y .. "," .. cam:getEye().z
        node:setContentSize({width = 40, height = 20}); node:setAnchorPoint({x = 0.5, y = 0.5})
        cam:startWithTarget(node)
        cam:setCenter({x = 0, y = 0, z = 0}); cam:setUp({x = 0, y = 1, z = 0}); cam:setEye(30, 10, 100)
        rev = cam:reverse()
        r.rev = tolua.type(rev) .. "," .. tostring(rev.setEye)
        orbit = live(cc.OrbitCamera:create(1, 1, 0, 0, 180, 0, 30))
        r.orbit = tolua.type(orbit)
        orbitNode = live(cc.Node:create()); orbitNode:setContentSize({width = 40, height = 20})
        orbit:startWithTarget(orbitNode); orbit:step(0); orbit:step(0.25)
        r.radius = select("#", orbit:sphericalRadius(0, 0, 0))
    )"),
              "");
    // The x of 5 went into the table getEye returned, not into the camera, so the default 0 is
    // still there.
    EXPECT_EQ(eval("r.default"), "0,1,0");
    EXPECT_EQ(eval("r.same"), "true");
    // Fields left out of the table become 0; they do not keep the 2 and 3 set just before.
    EXPECT_EQ(eval("r.partial"), "4,0,0");
    // A reversed camera arrives as a plain interval action, so looking up setEye on it gives nil.
    EXPECT_EQ(eval("r.rev"), "cc.ActionInterval,nil");
    EXPECT_EQ(eval("r.orbit"), "cc.OrbitCamera");
    // select("#") counts the values returned: sphericalRadius gives three numbers, not one table.
    EXPECT_EQ(eval("r.radius"), "3");

    // The same cameras in C++ give the nodes the same transforms.
    Node* luaNode = globalObject<Node>("node");
    Node* luaOrbitNode = globalObject<Node>("orbitNode");
    // Both pointers are dereferenced below, so a missing global has to end the test here.
    ASSERT_TRUE(luaNode && luaOrbitNode);
    // The nodes and cameras made here belong to the autorelease pool. They stay valid until it is
    // cleared further down, after their last use.
    Node* cppNode = Node::create();
    // Size and anchor must match those the script gave its node, because the transforms are
    // compared whole.
    cppNode->setContentSize(Size(40, 20));
    cppNode->setAnchorPoint(Vec2(0.5f, 0.5f));
    // There is no create() used for this class, so the reference from new is handed to the pool by
    // hand.
    auto* cppCam = new ActionCamera();
    cppCam->autorelease();
    cppCam->startWithTarget(cppNode);
    cppCam->setCenter(Vec3(0, 0, 0));
    cppCam->setUp(Vec3(0, 1, 0));
    cppCam->setEye(30, 10, 100);
    // Exact equality is fair here: the same engine code runs on the same numbers in the same order
    // on both sides.
    EXPECT_EQ(luaNode->getNodeToParentTransform(), cppNode->getNodeToParentTransform());
    EXPECT_NE(cppNode->getNodeToParentTransform(), Node::create()->getNodeToParentTransform());
    Node* cppOrbitNode = Node::create();
    cppOrbitNode->setContentSize(Size(40, 20));
    OrbitCamera* cppOrbit = OrbitCamera::create(1, 1, 0, 0, 180, 0, 30);
    cppOrbit->startWithTarget(cppOrbitNode);
    // Starts the clock, as in the script; without it the 0.25 s below would be swallowed as the
    // first step.
    cppOrbit->step(0);
    // A quarter of the one-second orbit: 45 of the 180 degrees round z and 7.5 of the 30 degrees
    // round x.
    cppOrbit->step(0.25f);
    EXPECT_EQ(luaOrbitNode->getNodeToParentTransform(), cppOrbitNode->getNodeToParentTransform());
    // This node keeps the default anchor at its corner, so its size alone would leave the
    // transform the same as a new node's. The difference has to come from the camera; otherwise
    // two cameras that did nothing would pass as equal.
    EXPECT_NE(cppOrbitNode->getNodeToParentTransform(), Node::create()->getNodeToParentTransform());

    // Targets are not retained: once the node is gone the setters store
    // their vectors without touching it (under the address sanitizer a
    // write into the freed node fails here).
    ASSERT_EQ(run(R"(
        gone = cc.Node:create()
        deadCam = live(cc.ActionCamera:new()); deadCam:startWithTarget(gone)
        deadOrbit = live(cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)); deadOrbit:startWithTarget(gone)
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Confirms that neither camera kept its target alive, which the calls below depend on.
    ASSERT_EQ(eval("tolua.isnull(gone)"), "true");
    ASSERT_EQ(run(R"(
        deadCam:setEye(1, 2, 3); deadCam:setCenter({x = 1}); deadCam:setUp({y = 2})
        deadOrbit:setEye({x = 7}); deadOrbit:step(0.5)
        r.deadEye = deadCam:getEye().z .. "," .. deadCam:getCenter().x .. "," .. deadCam:getUp().y .. "," .. deadOrbit:getEye().x
    )"),
              "");
    // z of the eye, x of the center and y of the up vector as just set. The orbit camera's 7 also
    // shows that its step() did not compute a new eye once the target was gone.
    EXPECT_EQ(eval("r.deadEye"), "3,1,2,7");
    ASSERT_EQ(run("animRelease()"), "");
}

// A manager made with new steps only when the script updates it; it pauses,
// resumes and removes by target, tag and action.
TEST_F(LuaAnimationBindingsTest, AManagerMadeInLuaStepsPausesAndRemoves)
{
    ASSERT_EQ(run(kAnimFixture), "");
    // Both m1 and m2 carry tag 3 on the same node, and m3 is added paused to another node. That
    // lets the later lines tell one match from several, and one target from the next.
    ASSERT_EQ(run(R"(
        r = {}
        mgr = live(cc.ActionManager:new())
        other = live(cc.Node:create())
        r.none = mgr:getNumberOfRunningActionsInTarget(node) .. "," .. tostring(mgr:getActionByTag(3, node))
        local m1 = cc.MoveBy:create(1, {x = 10, y = 0}); m1:setTag(3)
        local m2 = cc.MoveBy:create(1, {x = 0, y = 10}); m2:setTag(3)
        local m3 = cc.RotateBy:create(1, 90); m3:setTag(4)
        mgr:addAction(m1, node, false); mgr:addAction(m2, node, false); mgr:addAction(m3, other, true)
        r.count = mgr:getNumberOfRunningActionsInTarget(node) .. "," .. tostring(mgr:getActionByTag(3, node) == m1) ..
                  "," .. tostring(mgr:getActionByTag(4, node))
        mgr:update(0); mgr:update(0.5)
        r.half = node:getPositionX() .. "," .. node:getPositionY() .. "," .. other:getRotation()
        mgr:pauseTarget(node); mgr:update(0.25)
        r.paused = node:getPositionX()
        mgr:resumeTarget(node); mgr:resumeTarget(other)
        paused = mgr:pauseAllRunningActions()
        r.list = #paused .. tostring(paused[1] == node and paused[2] == other)
        mgr:resumeTarget(other)
        mgr:update(0.25)
        r.stillPaused = node:getPositionX() .. "," .. other:getRotation()
        mgr:pauseTarget(other)
        mgr:resumeTargets({5, "x", paused[1], {}, paused[2]})
        mgr:update(0.25)
        r.resumed = node:getPositionX() .. "," .. other:getRotation()
        mgr:removeActionByTag(3, node)
        r.byTag = mgr:getNumberOfRunningActionsInTarget(node) .. tostring(mgr:getActionByTag(3, node) == m2)
        mgr:addAction(cc.DelayTime:create(5), node, false)
        mgr:removeAction(m2); r.removed = mgr:getNumberOfRunningActionsInTarget(node)
        local d1, d2 = cc.DelayTime:create(5), cc.DelayTime:create(5); d1:setTag(8); d2:setTag(8)
        mgr:addAction(d1, other, false); mgr:addAction(d2, other, false)
        mgr:removeAllActionsByTag(8, other); r.allByTag = mgr:getNumberOfRunningActionsInTarget(other)
        mgr:removeAllActionsFromTarget(node); r.fromTarget = mgr:getNumberOfRunningActionsInTarget(node)
        mgr:removeAllActions(); r.all = mgr:getNumberOfRunningActionsInTarget(other)
    )"),
              "");
    // Asking about a target the manager has never seen is no error: the count is 0 and the lookup
    // gives nil.
    EXPECT_EQ(eval("r.none"), "0,nil");
    // With two actions sharing tag 3 the one added first is returned. Tag 4 exists only on the
    // other node, so it is not found on this one.
    EXPECT_EQ(eval("r.count"), "2,true,nil");
    // update(0) starts the moves and 0.5 s then covers half of each 10 units. The rotation was
    // added paused and has not begun.
    EXPECT_EQ(eval("r.half"), "5,5,0");
    // The 0.25 s stepped while the node was paused moved nothing.
    EXPECT_EQ(eval("r.paused"), "5");
    // Both targets were running, and they are listed in the order in which they were first added.
    EXPECT_EQ(eval("r.list"), "2true");
    // The other node's first step only starts its rotation.
    EXPECT_EQ(eval("r.stillPaused"), "5,0");
    // A further 0.25 s adds 2.5 to the 5 already moved, so the paused time was not caught up. The
    // rotation covers a quarter of its 90 degrees.
    EXPECT_EQ(eval("r.resumed"), "7.5,22.5") << "the array's entries that are not nodes are skipped";
    // Removing by tag takes away one match, m1, and leaves m2 with the same tag in place.
    EXPECT_EQ(eval("r.byTag"), "1true");
    // m2 and the new delay made two; removing m2 by reference leaves the delay.
    EXPECT_EQ(eval("r.removed"), "1");
    // Here both delays tagged 8 go at once, in contrast to removeActionByTag. The rotation is what
    // remains.
    EXPECT_EQ(eval("r.allByTag"), "1");
    EXPECT_EQ(eval("r.fromTarget"), "0");
    EXPECT_EQ(eval("r.all"), "0");

    // A handler that updates the manager running it does nothing there (the
    // nested pass would step and delete entries under the running one).
    ASSERT_EQ(run(R"(
        calls = 0
        local call = cc.CallFunc:create(function() calls = calls + 1; mgr:update(1) end)
        mgr:addAction(cc.Sequence:create(cc.DelayTime:create(0.1), call), node, false)
        mgr:addAction(cc.MoveBy:create(1, {x = 100, y = 0}), other, false)
        local x0 = other:getPositionX()
        for i = 1, 4 do mgr:update(0.1) end
        r.nested = calls .. "," .. string.format("%.3f", other:getPositionX() - x0) .. "," ..
                   mgr:getNumberOfRunningActionsInTarget(node)
        mgr:removeAllActions()
    )"),
              "");
    // The first of the four updates just starts the actions, so the move covers 3 * 0.1 s of 100
    // units per second, 30. Had the nested update(1) run, the move would have been carried well
    // past that. The sequence calls its handler once, finishes and is removed, which leaves 0
    // actions on the node.
    EXPECT_EQ(eval("r.nested"), "1,30.000,0");
    ASSERT_EQ(run("animRelease()"), "");
}

// Every function of every class with nil, wrong types, destroyed and live
// objects, NaN and huge numbers, on idle and running receivers: a Lua error
// or a return, never a crash.
TEST_F(LuaAnimationBindingsTest, HostileCallsRaiseOrReturn)
{
    ASSERT_EQ(run(kAnimFixture), "");
    // instances pairs a class name with a receiver. Entries 6, 8 and 10 are the actions among the
    // even ones and are started on sprites; entries without a step function are passed over. The
    // final entry is the director's own manager, so calls on it reach the one the engine itself
    // uses.
    ASSERT_EQ(run(R"(
        local parent = live(cc.Node:create())
        local function onSprite() local s = live(cc.Sprite:create()); parent:addChild(s); return s end
        local function anim() return cc.Animation:createWithSpriteFrames(frames, 0.1, 2) end
        deadNode = cc.Node:create()
        deadFrame = cc.SpriteFrame:createWithTexture(tex, {x = 0, y = 0, width = 1, height = 1})
        deadAnimation = anim()
        liveAnimation = live(anim())
        liveAnimationFrame = live(cc.AnimationFrame:create(frames[1], 1, {a = 1}))
        liveManager = live(cc.ActionManager:new())
        instances = {
            {"cc.SpriteFrame", live(frames[1]:clone())},
            {"cc.AnimationFrame", live(cc.AnimationFrame:create(frames[2], 2, {}))},
            {"cc.Animation", live(anim())},
            {"cc.Animation", live(cc.Animation:create())},
            {"cc.Animate", live(cc.Animate:create(anim()))},
            {"cc.Animate", live(cc.Animate:create(anim()))},
            {"cc.ActionCamera", live(cc.ActionCamera:new())},
            {"cc.ActionCamera", live(cc.ActionCamera:new())},
            {"cc.OrbitCamera", live(cc.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0))},
            {"cc.OrbitCamera", live(cc.OrbitCamera:create(2, 0 / 0, 0, 0 / 0, 90, 0, 0))},
            {"cc.ActionManager", liveManager},
            {"cc.ActionManager", cc.Director:getInstance():getActionManager()},
        }
        -- The second of each pair runs on a sprite in a parent.
        for i = 2, 10, 2 do
            local obj = instances[i][2]
            if obj.step then obj:startWithTarget(onSprite()); obj:step(0); obj:step(0.05) end
        end
        liveManager:addAction(live(cc.Animate:create(anim())), onSprite(), false)
        liveManager:addAction(live(cc.MoveBy:create(1, {x = 1, y = 1})), onSprite(), false)
        liveSprite = onSprite()
        liveAction = live(cc.MoveBy:create(1, {x = 1, y = 1}))
    )"),
              "");
    // Destroys the three dead objects, which were never passed through live(). The instances must
    // survive this, which is why they are retained above.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(deadNode) and tolua.isnull(deadFrame) and tolua.isnull(deadAnimation)"), "true");
    // values carries its own length because it begins with nil, where the # operator cannot be
    // relied on. Looping to n + 1 adds a trailing nil as well. Argument lists go up to seven, the
    // number cc.OrbitCamera:create takes. Each call runs in pcall and its result is ignored, since
    // an error and a normal return are equally acceptable. Functions are taken from each class's
    // own table in the registry, skipping the metamethods.
    std::string error = run(R"(
        local values = {n = 23, nil, true, "text", "12", 0/0, 1e300, -1e300, 2^32, -2^53, {},
                        {x = 0/0, y = 1e300, z = 1, width = -1, height = 0/0}, {1, 2, {}}, print, deadNode,
                        deadFrame, deadAnimation, liveSprite, liveAction, frames[2], liveAnimation,
                        liveAnimationFrame, {frames[1], liveAnimationFrame, deadFrame, 5}, tex}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i])
                    pcall(f, self, values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j], values[i])
                    calls = calls + 6
                end
            end
            pcall(f, self)
        end
        local seen = 0
        for _, entry in ipairs(instances) do
            local mt = debug.getregistry()[entry[1]]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") then
                    seen = seen + 1
                    for _, self in ipairs({5, "x", {}, deadNode, deadFrame, liveSprite, entry[2]}) do hammer(f, self) end
                    hammer(f, nil)
                    hammer(f, mt)
                end
            end
        end
        -- The managers and running actions still step.
        liveManager:update(0.1); instances[6][2]:step(0.1); instances[8][2]:step(0.1)
        __calls, __seen = calls, seen
    )");
    // The hostile calls cannot raise out of pcall, so an error here comes from the loop itself or
    // from the manager and actions failing to step afterwards.
    EXPECT_EQ(error, "");
    // A function is tried with 9 receivers, 24 first values, 8 second values and 6 argument lists,
    // 10368 counted calls. The bound is far below the total and just shows that the loops really
    // ran.
    EXPECT_GT(std::stoi(eval("__calls")), 100000);
    // Functions per class times instances: 19 for sprite frames and 8 for animation frames with
    // one instance each, then two instances each of animation 16, animate 3, camera 8, orbit
    // camera 2 and manager 14. That makes 113.
    EXPECT_EQ(std::stoi(eval("__seen")), 19 + 8 + 2 * (16 + 3 + 8 + 2 + 14));
    // The director's manager holds whatever the hammering added; let it go
    // before the objects it refers to.
    Director::getInstance()->getActionManager()->removeAllActions();
    ASSERT_EQ(run("animRelease()"), "");
}
