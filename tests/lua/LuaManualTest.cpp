// The hand-written core functions from Lua: node helpers, script timers,
// layer input settings, shader uniforms and vertex data, polygons,
// cc.utils and the matrix globals; their exact error texts; and hostile
// calls of every one of them.
#include "LuaTestSupport.h"
#include "lua/tolua.h"

#include "2d/SceneRenderSupport.h"
#include "support/TestSupport.h"

#include "2d/drawnodes/DrawNode.h"
#include "2d/Layer.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"

#include <fstream>

using namespace cc;

namespace {

// Adds two helpers to the shared Lua fixture: one takes a raised error down to its bare message,
// the other hands the C++ side an object that a script left in a global. Throughout these tests a
// script that succeeds gives an empty string from run, so "" is the expected result of each set-up
// script.
class LuaManualTest : public corvid::test::LuaTest {
protected:
    // Cuts everything up to and including the first ": ", which is where Lua's "chunk:line: "
    // prefix ends. In "...:1: cc.Node:getPosition function" the colon inside the class name has no
    // space after it, so it survives. A text without the pair comes back whole, and success stays
    // "". A message that lacked the position prefix but held its own ": ", as in "arguments: 3",
    // would lose its beginning.
    std::string manualErrorOf(const std::string& code)
    {
        std::string e = run(code);
        size_t colon = e.find(": ");
        return colon == std::string::npos ? e : e.substr(colon + 2);
    }

    // Returns a borrowed pointer: no reference is taken, so the object must be kept alive by
    // someone else while the test uses it. The static_cast does no check at run time, so T must be
    // the real class of the global. The whole Lua stack is emptied on the way out, so call this
    // with nothing on it that is still needed.
    template <class T>
    T* manualGlobal(const char* name)
    {
        lua_getglobal(L, name);
        auto* object = static_cast<T*>(tolua_get_object(L, -1, nullptr));
        lua_settop(L, 0);
        return object;
    }
};

} // namespace

TEST_F(LuaManualTest, NodeHelpers)
{
    // The order of the calls matters. w1 is read before the size is set again, and the box t is
    // read while the translation by 10 is in force, before the sixteen-number identity replaces
    // it.
    ASSERT_EQ(run(R"(
        n = cc.Node:create()
        n:setPosition(3, 4)
        x0, y0 = n:getPosition()
        x1, y1 = n:getPosition(5, 6)
        n:setContentSize(100, 50)
        w1 = n:getContentSize().width
        n:setContentSize({width = 30, height = 20})
        n:setContentSize("a", 1)
        n:setAnchorPoint(0.25, "0.75")
        n:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 10, ty = 0})
        t = n:getBoundingBox()
        n:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
        n:setPhysicsBody(nil)
        n:setPhysicsBody(cc.Sprite:create())
        n:removeFromPhysicsWorld()
        body = n:getPhysicsBody()
        world = cc.Scene:create():getPhysicsWorld()
    )"),
              "");
    // The two extra arguments of the second getPosition are accepted and ignored: they do not move
    // the node. Three arguments are refused further down.
    EXPECT_EQ(eval("x0 .. ',' .. y0 .. ' ' .. x1 .. ',' .. y1"), "3,4 3,4");
    // The size stays 30x20, the one set from the table, so the later call with "a" and 1 raised
    // nothing and changed nothing.
    EXPECT_EQ(eval("w1 .. ' ' .. n:getContentSize().width .. 'x' .. n:getContentSize().height"), "100 30x20");
    // The y value was passed as the string "0.75" and is read as a number.
    EXPECT_EQ(eval("n:getAnchorPoint().x .. ',' .. n:getAnchorPoint().y"), "0.25,0.75");
    EXPECT_EQ(eval("t.x"), "5.5") << "the additional translation moves the box (3 - 0.25 * 30 + 10)";
    // The physics calls take nil, and even a sprite, without an error, and both getters still give
    // nil afterwards.
    EXPECT_EQ(eval("body == nil and world == nil"), "true");

    // enumerateChildren: every match, stop on a true result, release after.
    ASSERT_EQ(run(R"(
        p = cc.Node:create()
        for i = 1, 3 do local c = cc.Node:create(); c:setName(i == 2 and "y" or "x"); p:addChild(c) end
        calls = 0
        p:enumerateChildren("x", function(node) calls = calls + 1 end)
        first = 0
        p:enumerateChildren("x", function(node) first = first + 1; return true end)
        none = 0
        p:enumerateChildren("zzz", function() none = none + 1 end)
        p:enumerateChildren("x", function() return 1 end)
    )"),
              "");
    // The children are named x, y, x, so a full walk makes two calls, a walk whose handler returns
    // true ends after one, and an unknown name makes none.
    EXPECT_EQ(eval("calls .. ' ' .. first .. ' ' .. none"), "2 1 0");

    struct Case {
        const char* code;
        const char* text;
    };
    // The texts are compared in full, including the trailing newline and the space some of them
    // have before it. A count text can also stand for a bad argument: the transform table without
    // ty is reported as 1 argument where 1 was expected.
    const Case cases[] = {
        {"n:getPosition(1, 2, 3)", "cc.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n"},
        {"n:registerScriptHandler()", "cc.Node:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"n:unscheduleUpdate(1)", "cc.Node:unscheduleUpdate has wrong number of arguments: 1, was expecting 0\n"},
        {"n:scheduleUpdateWithPriorityLua(print)", "cc.Node:scheduleUpdateWithPriorityLua has wrong number of arguments: 1, was expecting 2\n"},
        {"n:setContentSize()", "cc.Node:setContentSize has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:setAnchorPoint(1, 2, 3)", "cc.Node:setAnchorPoint has wrong number of arguments: 3, was expecting 1 \n"},
        {"n:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 10})",
         "cc.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
        {"n:enumerateChildren('x')", "enumerateChildren has wrong number of arguments: 1, was expecting 2 \n"},
        {"cc.Node.getPosition({})", "invalid 'self' in function 'lua_cc_Node_getPosition'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manualErrorOf(c.code), c.text) << c.code;
}

TEST_F(LuaManualTest, ScriptTimersAndNodeUpdate)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Timer a starts running and b starts paused, both with interval 0. The node takes an extra
    // reference here, so it does not depend on the autorelease pool; the release on the last line
    // of the test gives it back.
    ASSERT_EQ(run(R"(
        s = cc.Director:getInstance():getScheduler()
        fired, lastDt, pausedFired, updates = 0, 0, 0, 0
        a = s:scheduleScriptFunc(function(dt) fired = fired + 1; lastDt = dt end, 0, false)
        b = s:scheduleScriptFunc(function() pausedFired = pausedFired + 1 end, 0, true)
        node = cc.Node:create()
        node:retain()
        node:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 end, 0)
    )"),
              "");
    Node* node = manualGlobal<Node>("node");
    ASSERT_NE(node, nullptr);
    // The node is in no scene, so the test enters it by hand; the onExit near the end is the
    // counterpart.
    node->onEnter();
    EXPECT_EQ(eval("b - a"), "1") << "consecutive ids";
    // The first update starts the timer; each later one fires it.
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    scheduler->update(0.25f);
    // Three updates of 0.25 give two firings, because the first one only starts the timer. The
    // paused timer b never fires.
    EXPECT_EQ(eval("fired .. ' ' .. lastDt .. ' ' .. pausedFired"), "2 0.25 0");
    // The node's update handler has no starting pass, so it counts all three updates.
    EXPECT_EQ(eval("updates"), "3");
    // Removing the same id twice, or an id that was never given out, is accepted quietly.
    ASSERT_EQ(run("s:unscheduleScriptEntry(a); s:unscheduleScriptEntry(a); s:unscheduleScriptEntry(99999); "
                  "s:unscheduleScriptEntry(b); node:unscheduleUpdate()"),
              "");
    scheduler->update(0.25f);
    EXPECT_EQ(eval("fired .. ' ' .. updates"), "2 3");
    // Both a and b are gone by now, yet the new id is still above b.
    EXPECT_EQ(eval("s:scheduleScriptFunc(print, 1, false) > b"), "true") << "ids are not reused";
    EXPECT_EQ(manualErrorOf("s:scheduleScriptFunc(print, 1)"), "cc.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n");
    EXPECT_EQ(manualErrorOf("s:unscheduleScriptEntry()"), "cc.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n");
    node->onExit();
    ASSERT_EQ(run("node:release()"), "");
}

TEST_F(LuaManualTest, LayerInputSettingsAndListeners)
{
    // Four layers set their input up in different orders, and the modes are copied into globals
    // between the steps, because a later registration changes them.
    ASSERT_EQ(run(R"(
        fresh = cc.Layer:create()
        untouched = fresh:isTouchEnabled()
        a = cc.Layer:create()
        a:registerScriptTouchHandler(function() end)
        modeA, swallowA = a:getTouchMode(), a:isSwallowsTouches()
        a:setTouchEnabled(true)
        b = cc.Layer:create()
        b:setTouchEnabled(true)
        modeB = b:getTouchMode()
        b:registerScriptTouchHandler(function() end)
        c = cc.Layer:create()
        c:setTouchEnabled(true)
        c:registerScriptTouchHandler(function() end, true, -3, false)
        d = cc.Layer:create()
        d:registerScriptTouchHandler(function() end, false, 2.9)
        d:setKeyboardEnabled(true)
        d:setKeyboardEnabled(false)
        keyboard = d:isKeyboardEnabled()
        a:unregisterScriptTouchHandler()
        stillEnabled = a:isTouchEnabled()
    )"),
              "");
    // A layer whose touch setting was never written gives nil here, not false.
    EXPECT_EQ(eval("untouched"), "nil");
    // Registering a handler is enough to set the mode to 1 and swallowing to true; touch had not
    // been enabled on this layer yet.
    EXPECT_EQ(eval("modeA .. ' ' .. tostring(swallowA)"), "1 true");
    // Enabling touch alone leaves mode 0; the one-argument registration then moves the layer to
    // mode 1.
    EXPECT_EQ(eval("modeB .. ' ' .. b:getTouchMode()"), "0 1");
    // With true as the second argument the mode is 0, and the fourth argument turns swallowing
    // off.
    EXPECT_EQ(eval("c:getTouchMode() .. ' ' .. tostring(c:isSwallowsTouches())"), "0 false");
    EXPECT_EQ(eval("keyboard"), "false");
    // Removing the handler does not switch touch off.
    EXPECT_EQ(eval("stillEnabled"), "true");

    // Up to four arguments are accepted above, although the text for five says that 1 was
    // expected.
    EXPECT_EQ(manualErrorOf("a:registerScriptTouchHandler(print, true, 1, true, 5)"),
              "cc.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1\n");
    EXPECT_EQ(manualErrorOf("a:setTouchEnabled()"), "cc.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1\n");
    // A plain node has the wrong class for a layer function, so the call is refused at the
    // receiver before its argument matters.
    EXPECT_EQ(manualErrorOf("cc.Layer.setTouchEnabled(cc.Node:create(), true)"), "invalid 'self' in function 'lua_cc_Layer_setTouchEnabled'");
}

TEST_F(LuaManualTest, ShaderUniformsAndVertexData)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    corvid::test::TempDir dir;
    // Each uniform and attribute is used in main, because a GL linker may drop unused ones and
    // their locations would then be -1. The unnamed stream closes at the end of its statement, so
    // the file is complete before Lua loads it.
    std::ofstream(dir.file("t.vsh")) << "attribute vec4 a_position; attribute vec2 a_extra;\n"
                                        "uniform mat2 u_m2; uniform ivec3 u_i[2];\n"
                                        "void main() { gl_Position = a_position + vec4(a_extra, 0.0, 0.0) + vec4(u_m2[0], float(u_i[0].x + u_i[1].z), 0.0); }\n";
    std::ofstream(dir.file("t.fsh")) << "precision mediump float; uniform vec4 u_color;\n"
                                        "void main() { gl_FragColor = u_color; }\n";
    // The paths travel as Lua globals, so no character in them can upset the quoting of a script.
    lua_pushstring(L, dir.file("t.vsh").c_str());
    lua_setglobal(L, "vsh");
    lua_pushstring(L, dir.file("t.fsh").c_str());
    lua_setglobal(L, "fsh");
    ASSERT_EQ(run(R"(
        p = cc.GLProgram:create(vsh, fsh)
    )"),
              "");
    auto* program = manualGlobal<GLProgram>("p");
    ASSERT_NE(program, nullptr);
    // Linking is the generated rows' business; the test links here.
    ASSERT_TRUE(program->link());
    // Locations exist only once the program is linked, so this must come after link and before the
    // lookups by name.
    program->updateUniforms();
    // The array is asked for under both names, since GL reports an active array uniform as
    // "u_i[0]". Names that do not exist must give nil and not an error.
    ASSERT_EQ(run(R"(
        color = p:getUniform("u_color")
        ints = p:getUniform("u_i[0]") or p:getUniform("u_i")
        nothing = p:getUniform("u_none")
        attrib = p:getVertexAttrib("a_position")
        noAttrib = p:getVertexAttrib("a_none")
        name = p:getProgram()
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(p) .. ' ' .. color.name .. ' ' .. tostring(nothing) .. ' ' .. tostring(noAttrib)"), "cc.GLProgram u_color nil nil");
    EXPECT_EQ(eval("attrib.name"), "a_position");
    EXPECT_EQ(eval("name"), std::to_string(program->getProgram()));
    // GL's uniform calls write to the program in use, so it has to be current before the setters
    // below run.
    program->use();
    GLuint id = program->getProgram();
    // The two array elements get their own locations, so each can be read back separately.
    GLint colorLoc = glGetUniformLocation(id, "u_color"), i0 = glGetUniformLocation(id, "u_i[0]"), i1 = glGetUniformLocation(id, "u_i[1]");
    lua_pushinteger(L, colorLoc);
    lua_setglobal(L, "colorLoc");
    lua_pushinteger(L, i0);
    lua_setglobal(L, "iLoc");
    ASSERT_EQ(run("p:setUniformLocationF32(colorLoc, 0.5, 0.25, 1, 0)"), "");
    GLfloat f[4] = {};
    glGetUniformfv(id, colorLoc, f);
    // 0.5 and 0.25 have exact binary forms, so comparing the floats for equality is sound.
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], 0.25f);
    EXPECT_EQ(f[3], 0.0f);
    ASSERT_EQ(run("p:setUniformLocationWith3iv(iLoc, {1, 2, 3, 4, 5, 6}, 2)"), "");
    GLint v[3] = {};
    glGetUniformiv(id, i1, v);
    // Two elements of three values use up the six numbers: element 0 takes 1, 2, 3 and element 1
    // takes 4, 5, 6. The sum packs the three values into one decimal number, 456.
    EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 456);
    ASSERT_EQ(run("p:setUniformLocationWith3iv(iLoc, {7, 8}, 1)"), "");
    glGetUniformiv(id, i0, v);
    EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 780) << "the last element's missing values read 0";
    // A count past the table: the elements it does not hold read 0.
    ASSERT_EQ(run("p:setUniformLocationWith3iv(iLoc, {1, 2, 3}, 2)"), "");
    glGetUniformiv(id, i0, v);
    EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 123);
    // Element 1 still held 4, 5, 6 from the first call, so reading 0 shows that the missing values
    // were written and the old ones not left in place.
    glGetUniformiv(id, i1, v);
    EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 0) << "the second element is past the table";
    ASSERT_EQ(run("p:setUniformLocationWithMatrix2fv(0, {}, 0)"), "") << "no elements";

    struct Case {
        const char* code;
        const char* text;
    };
    // The count 4294967295 is the largest 32-bit unsigned value; it must end in the allocation
    // message. The last case is Lua's own error for indexing a number, so its text has no function
    // name from the bindings.
    const Case cases[] = {
        {"p:setUniformLocationWithMatrix2fv('x', {}, 1)", "Parse params error in the lua_cc_GLProgram_setUniformLocationWithMatrix2fv"},
        {"p:setUniformLocationWithMatrix4fv(0, {1}, 4294967295)",
         "Allocate matrixArry in the lua_cc_GLProgram_setUniformLocationWithMatrix4fv failed!"},
        {"p:setUniformLocationWith2iv(0, {}, 4294967295)", "Allocate intArray in the lua_cc_GLProgram_setUniformLocationWith2iv failed!"},
        {"p:setUniformLocationWith4iv(0, {})", "cc.GLProgram:setUniformLocationWith4iv has wrong number of arguments: 2, was expecting 3 \n"},
        {"p:setUniformLocationF32(0, 1, 2, 3, 4, 5)", " cc.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n"},
        {"p:getUniform()", "cc.GLProgram:getUniform:getUniform has wrong number of arguments: 0, was expecting 1 \n"},
        {"p:getProgram(1)", "cc.GLProgram:getProgram has wrong number of arguments: 1, was expecting 0\n"},
        {"cc.GLProgram:create('a')", "cc.GLProgram:create wrong number of arguments: 1, was expecting 2\n"},
        {"p:setUniformLocationWith2iv(0, 5, 1)", "attempt to index a number value"},
    };
    // The text is searched for, not compared whole, because a message may go on after the part
    // listed. The call streamed after << runs again only when the check fails.
    for (const Case& c : cases)
        EXPECT_NE(manualErrorOf(c.code).find(c.text), std::string::npos) << c.code << " gave " << manualErrorOf(c.code);

    // Vertex data from a table is copied and owned by the state; an offset
    // needs a vertex buffer.
    ASSERT_EQ(run(R"(
        st = cc.GLProgramState:getOrCreateWithGLProgram(p)
        st:setVertexAttribPointer("a_extra", 2, 5126, false, 0, {1, 2, 3, 4, 5, 6}, 6)
    )"),
              "");
    // The last argument must agree with the table's length: 8 entries against a stated 6 are
    // refused, while 6 against 6 passed just above.
    EXPECT_EQ(manualErrorOf("st:setVertexAttribPointer('a_extra', 2, 5126, false, 0, {1, 2, 3, 4, 5, 6, 7, 8}, 6)"),
              "table size is  8,but input size is 6 \n");
    EXPECT_EQ(manualErrorOf("st:setVertexAttribPointer('a_extra', 2, 5126, false, 0, 16)"),
              "setVertexAttribPointer: an offset needs a vertex buffer bound");
    EXPECT_EQ(manualErrorOf("st:setVertexAttribPointer('a_extra', 2, 5126, false, 0)"),
              "cc.GLProgramState:setVertexAttribPointer has wrong number of arguments: 5, was expecting 6 \n");
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // This is the same call that was refused above; the bound buffer is the only difference.
    EXPECT_EQ(run("st:setVertexAttribPointer('a_extra', 2, 5126, false, 0, 16)"), "");
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &vbo);
}

TEST_F(LuaManualTest, PolygonsBoundedByTheirTable)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    ASSERT_EQ(run(R"(
        d = cc.DrawNode:create()
        pts = {{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}, {x = 0, y = 10}, {x = 5, y = 15}}
        red = {r = 1, g = 0, b = 0, a = 1}
        d:drawPolygon(pts, 9, red, 0, red)
    )"),
              "");
    // The five points were drawn with a count of 9, so the call had to notice the end of the
    // table.
    auto* d = manualGlobal<DrawNode>("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTriangleCount(), 0) << "a count beyond the table draws nothing";
    ASSERT_EQ(run("d:drawPolygon(pts, 3, red, 0, red)"), "");
    // The count after a good triangle is the baseline: the bad polygon that follows must leave it
    // as it is.
    int three = d->getTriangleCount();
    EXPECT_GT(three, 0);
    // The second entry is the number 5, not a table. The blend call with 'x' must not raise
    // either, and the values 1 and 771 set just before it must stay.
    ASSERT_EQ(run("d:drawPolygon({{x = 0}, 5, {}}, 3, red, 0, red); d:setBlendFunc(1, 771); d:setBlendFunc('x', 1)"), "");
    EXPECT_EQ(d->getTriangleCount(), three) << "an entry that is not a point ends the call";
    EXPECT_EQ(d->getBlendFunc().src, 1u);
    EXPECT_EQ(d->getBlendFunc().dst, 771u);
    // The number of arguments is right here; what is refused is their content, and the count text
    // is used for that too.
    EXPECT_EQ(manualErrorOf("d:drawPolygon({}, 0, {}, 1, {})"), "cc.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n");
    EXPECT_EQ(manualErrorOf("d:setBlendFunc(1)"), "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n");
}

TEST_F(LuaManualTest, UtilsAndMatrixFunctions)
{
    // Matrices are tables of sixteen numbers, column by column, so the translation sits in entries
    // 13 to 15. The matrix moved scales by 2 and shifts by 3, 4, 5. Calls with too few values are
    // part of the script, because they must return nil and not raise.
    ASSERT_EQ(run(R"(
        root = cc.Node:create()
        local a = cc.Node:create(); a:setName("a"); root:addChild(a)
        local b = cc.Sprite:create(); b:setName("b"); a:addChild(b)
        found = cc.utils:findChildren(root, "a/b")
        all = cc.utils:findChildren(root, "//b")
        none = cc.utils:findChildren(root, "zz")
        identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
        moved = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 3, 4, 5, 1}
        inv = mat4_getInversed(moved)
        short = mat4_getInversed({1, 2, 3})
        tv = mat4_transformVector(moved, 1, 0, 0, 1, {})
        tv4 = mat4_transformVector(moved, {x = 0, y = 1, z = 0, w = 0}, {x = 0, y = 0, z = 0, w = 0})
        tvBad = mat4_transformVector(moved, 1, 0)
        s, r, t = mat4_decompose(identity, {}, {}, {})
        cz = vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0})
        cz3 = vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, {})
        one = vec3_cross({x = 1, y = 0, z = 0})
    )"),
              "");
    // "a/b" follows the path from the root, "//b" finds the same sprite at any depth, and an
    // unmatched name gives an empty table.
    EXPECT_EQ(eval("#found .. ' ' .. tolua.type(found[1]) .. ' ' .. #all .. ' ' .. #none"), "1 cc.Sprite 1 0");
    // The inverse scales by 1/2 and shifts by minus half the old translation: -3/2 = -1.5 and -4/2
    // = -2.
    EXPECT_EQ(eval("inv[1] .. ' ' .. inv[13] .. ' ' .. inv[14] .. ' ' .. #inv"), "0.5 -1.5 -2 16");
    EXPECT_EQ(eval("short"), "nil");
    // 2 * 1 + 3 = 5 for x, and y and z are the bare shifts 4 and 5. This form leaves w unset in
    // the result table.
    EXPECT_EQ(eval("tv.x .. ',' .. tv.y .. ',' .. tv.z .. ' ' .. tostring(tv.w)"), "5,4,5 nil") << "first column plus the fourth";
    // With w = 0 the translation drops out, so y is just 2 * 1, and the table form does write w.
    EXPECT_EQ(eval("tv4.x .. ',' .. tv4.y .. ',' .. tv4.z .. ',' .. tv4.w"), "0,2,0,0");
    EXPECT_EQ(eval("tvBad"), "nil");
    // The identity splits into scale 1, the rotation with no turn (0, 0, 0, 1) and a zero
    // translation.
    EXPECT_EQ(eval("s.x .. s.y .. s.z .. ' ' .. r.x .. r.y .. r.z .. r.w .. ' ' .. t.x .. t.y .. t.z"), "111 0001 000");
    EXPECT_EQ(eval("cz.z .. ' ' .. cz3.z .. ' ' .. tostring(one)"), "1 1 nil");
}

// Every hand-written function and every function of the second part's
// classes, called with hostile receivers and arguments, raises a Lua error
// or returns; it never crashes.
TEST_F(LuaManualTest, HostileCallsRaiseOrReturn)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    // The layer in dead is the one object without an extra reference, so emptying the pool
    // destroys it while its Lua value remains. The others are held through live and given back at
    // the end; the scheduler belongs to the director.
    ASSERT_EQ(run(R"(
        dead = cc.Layer:create()
        keep = {}
        local function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        vsh = "attribute vec4 a_position; void main() { gl_Position = a_position; }"
        instances = {
            Layer = live(cc.Layer:create()), LayerColor = live(cc.LayerColor:create()),
            LayerGradient = live(cc.LayerGradient:create()),
            LayerMultiplex = live(cc.LayerMultiplex:create(live(cc.Layer:create()), live(cc.Layer:create()))),
            Sprite = live(cc.Sprite:create()), DrawNode = live(cc.DrawNode:create()),
            SpriteFrame = live(cc.Sprite:create():getSpriteFrame()),
            SpriteBatchNode = live(cc.Node:create()),
            GLProgram = live(cc.GLProgram:create("", "")),
            GLProgramState = live(cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor")),
            Node = live(cc.Node:create()), Scene = live(cc.Scene:create()),
            Scheduler = cc.Director:getInstance():getScheduler(),
        }
    )"),
              "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(dead)"), "true");
    // pcall swallows the Lua errors, so run reports a text only if the script itself breaks.
    // values carries its own length because its first entry is nil, which makes # unreliable, and
    // i runs one past it for another nil. release and retain are skipped because they would upset
    // the references that keep holds.
    std::string error = run(R"(
        local skip = {release = true, retain = true, switchToAndReleaseMe = true, removeAllChildrenWithCleanup = true,
                      setAccelerometerEnabled = true}
        local values = {n = 14, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300, 1, 2, 3},
                        print, dead, cc.Director:getInstance(), instances.Sprite}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j])
                    calls = calls + 3
                end
            end
        end
        for className, instance in pairs(instances) do
            local mt = debug.getregistry()["cc." .. className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for _, self in ipairs({5, "x", {}, dead, instance}) do hammer(f, self) end
                    hammer(f, nil)
                end
            end
        end
        hammer(cc.utils.findChildren, cc.utils)
        for _, g in ipairs({"mat4_getInversed", "mat4_transformVector", "mat4_decompose", "vec3_cross"}) do
            hammer(_G[g], values[11])
            hammer(_G[g], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})
        end
        __calls = calls
    )");
    EXPECT_EQ(error, "");
    // One hammer makes 15 * 5 * 3 = 225 calls and each class function gets six receivers, so 1350
    // calls. The floor catches a run in which the metatables came out nearly empty.
    EXPECT_GT(std::stoi(eval("__calls")), 10000);
    // The sprite was both receiver and argument of the calls above; it must still answer a plain
    // question.
    EXPECT_EQ(eval("instances.Sprite:getContentSize().width >= 0"), "true");
    // Gives back the reference live took on each object in the set-up script.
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}
