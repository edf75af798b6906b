// Hostile scripts against the bridge's runtime: search names that overflowed
// or hung std::regex, the tolua table and metamethods given values that are
// not what they expect, the script-handler registry with a nil or destroyed
// receiver, and a chunk archive that holds one entry name twice (made by
// tests/fixtures/lua/make_duplicate_zip.py). Each is a Lua error, a log line
// or a plain result, never a crash.
#include "LuaTestSupport.h"

#include "2d/NodeNameMatcher.h"
#include "lua/tolua.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <chrono>
#include <cstdint>
#include <string>

using namespace cc;
using corvid::test::LogCapture;

namespace {

using LuaRuntimeGuardTest = corvid::test::LuaBundleTest;

const char* const kGuardTree = R"(
    guardRoot = cc.Node:create()
    guardX = cc.Node:create(); guardX:setName('x'); guardRoot:addChild(guardX)
    guardLong = cc.Node:create(); guardLong:setName(string.rep('a', 3000)); guardRoot:addChild(guardLong)
    guardCalls = 0
    function guardCount() guardCalls = guardCalls + 1 end
)";

} // namespace

TEST_F(LuaRuntimeGuardTest, SearchNamesThatBrokeStdRegexAreRefusedOrAnsweredPromptly)
{
    LogCapture log;
    ASSERT_EQ(run(kGuardTree), "");
    // A 64 KiB name overflowed the stack inside std::regex's compiler.
    EXPECT_EQ(run("guardRoot:enumerateChildren(string.rep('x', 65536), guardCount)"), "");
    EXPECT_EQ(run("guardRoot:enumerateChildren('//' .. string.rep('x', 65536), guardCount)"), "");
    EXPECT_EQ(eval("guardCalls"), "0");
    EXPECT_EQ(eval("#cc.utils:findChildren(guardRoot, string.rep('x', 65536))"), "0");
    EXPECT_TRUE(log.contains("enumerateChildren: name of 65536 bytes refused"));
    // Just past the bound, and just within it.
    const std::string bound = std::to_string(NodeNameMatcher::kMaxPatternLength);
    EXPECT_EQ(eval("#cc.utils:findChildren(guardRoot, string.rep('.', " + bound + " + 1))"), "0");
    EXPECT_EQ(eval("#cc.utils:findChildren(guardRoot, '(?:' .. string.rep('.', " + bound + " - 6) .. ')?x')"), "1");

    // a*a*...b against a 3000-character name backtracked without end.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("guardRoot:enumerateChildren('a*a*a*a*a*a*a*a*a*a*a*b', guardCount)"), "");
    EXPECT_EQ(run("guardRoot:enumerateChildren('//a*a*a*a*a*a*a*a*a*a*a*b', guardCount)"), "");
    EXPECT_EQ(eval("guardCalls"), "0");
    EXPECT_EQ(eval("#cc.utils:findChildren(guardRoot, 'a*a*a*a*a*a*a*a*a*a*a*b')"), "0");
    EXPECT_EQ(eval("cc.utils:findChildren(guardRoot, 'a*a*a*a*a*a*a*a*a*a*a*')[1] == guardLong"), "true");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);

    // A pattern that does not compile is a log line and no match.
    log.clear();
    EXPECT_EQ(run("guardRoot:enumerateChildren('([', guardCount)"), "");
    EXPECT_EQ(eval("#cc.utils:findChildren(guardRoot, '(x)\\\\2')"), "0");
    EXPECT_EQ(eval("guardCalls"), "0");
    EXPECT_TRUE(log.contains("bad name pattern \"([\""));
    EXPECT_TRUE(log.contains("a back-reference to a group the pattern does not have"));
    EXPECT_EQ(eval("#cc.utils:findChildren(guardRoot, '[xyz]')"), "1");
}

TEST_F(LuaRuntimeGuardTest, AHandlerThatEmptiesTheTreeDuringASearch)
{
    ASSERT_EQ(run(R"(
        local root = cc.Node:create()
        for i = 1, 8 do local c = cc.Node:create(); c:setName('x'); root:addChild(c) end
        guardCalls = 0
        root:enumerateChildren('x', function(node)
            guardCalls = guardCalls + 1
            root:removeAllChildren()
        end)
        guardAfter = root:getChildrenCount()
    )"),
              "");
    EXPECT_EQ(eval("guardCalls"), "1");
    EXPECT_EQ(eval("guardAfter"), "0");
}

TEST_F(LuaRuntimeGuardTest, ToluaInheritNeedsATable)
{
    const std::string expected = "Invalid argument #1 to inherit: table expected.";
    // Raised with the calling chunk's position in front.
    EXPECT_EQ(run("tolua.inherit(7)"), "[string \"tolua.inherit(7)\"]:1: " + expected);
    EXPECT_EQ(errorOf("tolua.inherit()"), expected);
    EXPECT_EQ(errorOf("tolua.inherit(7)"), expected);
    EXPECT_EQ(errorOf("tolua.inherit(nil, {})"), expected);
    EXPECT_EQ(errorOf("tolua.inherit('s', cc.Node:create())"), expected);
    EXPECT_EQ(errorOf("tolua.inherit(cc.Node:create(), {})"), expected);
    // The table form: the table stands for its ".c_instance".
    EXPECT_EQ(run(R"(
        guardNode = cc.Node:create()
        guardTable = {}
        tolua.inherit(guardTable, guardNode)
        tolua.inherit(guardTable, guardNode, 'an extra argument')
    )"),
              "");
    EXPECT_EQ(eval("rawget(guardTable, '.c_instance') == guardNode"), "true");
    EXPECT_EQ(eval("tolua.cast(guardTable, 'cc.Node') == guardNode"), "true");
    EXPECT_EQ(run("tolua.inherit(guardTable)"), "");
    EXPECT_EQ(eval("rawget(guardTable, '.c_instance')"), "nil");
}

TEST_F(LuaRuntimeGuardTest, ToluaSiblingsTakeAnyValue)
{
    LogCapture log;
    // setpeer: the object is the second value from the top; a missing one
    // is nil, and only a userdata of the binding takes a peer.
    const std::string setpeer = "Invalid argument #1 to setpeer: userdata expected.";
    EXPECT_EQ(errorOf("tolua.setpeer()"), setpeer);
    EXPECT_EQ(errorOf("tolua.setpeer(7)"), setpeer);
    EXPECT_EQ(errorOf("tolua.setpeer(nil, {})"), setpeer);
    EXPECT_EQ(errorOf("tolua.setpeer({}, {})"), setpeer);
    EXPECT_EQ(errorOf("tolua.setpeer(newproxy(), {})"), setpeer);
    // A file handle's environment holds the close function io calls
    // unchecked: replacing it crashed the next close.
    EXPECT_EQ(errorOf("tolua.setpeer(io.stderr, {})"), setpeer);
    EXPECT_EQ(errorOf("tolua.setpeer(io.stderr, nil)"), setpeer);
    EXPECT_EQ(run("assert(io.type(io.stderr) == 'file'); io.stderr:write('')"), "");
    EXPECT_EQ(errorOf("local f = io.tmpfile(); tolua.setpeer(f, {})"), setpeer);
    EXPECT_EQ(run("local f = io.tmpfile(); pcall(tolua.setpeer, f, {}); f:close()"), "");
    // On a node: set, read back, cleared by a call with the object alone.
    EXPECT_EQ(run("guardNode = cc.Node:create(); guardPeer = {}; tolua.setpeer(guardNode, guardPeer)"), "");
    EXPECT_EQ(eval("tolua.getpeer(guardNode) == guardPeer"), "true");
    EXPECT_EQ(run("tolua.setpeer(guardNode)"), "");
    EXPECT_EQ(eval("tolua.getpeer(guardNode)"), "nil");
    EXPECT_EQ(run("tolua.setpeer(guardNode, 5)"), "") << "not a table: nothing changes";

    // getpeer: nothing, or no userdata of the binding, has no peer.
    for (const char* value : {"", "nil", "7", "{}", "newproxy()", "io.stderr", "print"})
        EXPECT_EQ(eval(std::string("tolua.getpeer(") + value + ")"), "nil") << value;

    // takeownership and releaseownership: only the binding's objects.
    for (const char* value : {"", "nil", "7", "{}", "newproxy()", "newproxy(true)", "io.stderr", "cc.Node:create()"}) {
        EXPECT_EQ(eval(std::string("tolua.takeownership(") + value + ")"), "false") << value;
        EXPECT_EQ(eval(std::string("tolua.releaseownership(") + value + ")"), "false") << value;
    }
    // isnull: a userdata too small to hold a pointer holds none.
    EXPECT_EQ(eval("tolua.isnull(newproxy())"), "true");
    EXPECT_EQ(eval("tolua.isnull()"), "true");
    EXPECT_EQ(eval("tolua.isnull(cc.Node:create())"), "false");
    // cast: nil for anything that is not an object of the binding.
    for (const char* args : {"", "nil", "7, 'cc.Node'", "{}, 'cc.Node'", "newproxy(), 'cc.Node'", "io.stderr, 'cc.Node'",
                             "io.stderr, 'ScriptHandlerMgr'", "cc.Node:create(), {}", "cc.Node:create()"})
        EXPECT_EQ(eval(std::string("tolua.cast(") + args + ")"), "nil") << args;
    // A table whose ".c_instance" is no object, and one whose metatable
    // claims a type its ".c_instance" is not.
    EXPECT_EQ(run("guardFake = setmetatable({}, getmetatable(cc.Node:create())); tolua.inherit(guardFake, io.stderr)"), "");
    EXPECT_EQ(eval("tolua.cast(guardFake, 'cc.Sprite')"), "nil");
    EXPECT_EQ(eval("tolua.cast(guardFake, 'ScriptHandlerMgr')"), "nil");
    EXPECT_EQ(eval("tolua.type(tolua.cast(cc.Node:create(), 'cc.Node'))"), "cc.Node");
    // type and getcfunction.
    EXPECT_EQ(eval("tolua.type()"), "[no object]");
    EXPECT_EQ(eval("tolua.type(newproxy())"), "userdata");
    EXPECT_EQ(errorOf("tolua.getcfunction()"), "Invalid argument #2 to getcfunction: string expected.");
    EXPECT_EQ(errorOf("tolua.getcfunction(7, 'x')"), "Invalid argument #1 to getcfunction: class or object expected.");
}

TEST_F(LuaRuntimeGuardTest, ToluaAcceptsALightUserdataWithoutReadingThroughIt)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(0x10)));
    lua_setglobal(L, "guardLight");
    EXPECT_EQ(eval("tolua.releaseownership(guardLight)"), "false");
    EXPECT_EQ(eval("tolua.takeownership(guardLight)"), "false");
    EXPECT_EQ(eval("tolua.isnull(guardLight)"), "true");
    EXPECT_EQ(eval("tolua.getpeer(guardLight)"), "nil");
    EXPECT_EQ(errorOf("tolua.setpeer(guardLight, {})"), "Invalid argument #1 to setpeer: userdata expected.");
    EXPECT_EQ(eval("tolua.cast(guardLight, 'cc.Node')"), "nil");
    EXPECT_EQ(run("local t = {}; tolua.inherit(t, guardLight); assert(tolua.cast(t, 'cc.Node') == nil)"), "");
}

TEST_F(LuaRuntimeGuardTest, TheMetamethodsCalledDirectlyWithOtherValues)
{
    ASSERT_EQ(run("guardMt = getmetatable(cc.Node:create())"), "");
    // A class's __newindex given a file handle wrote into the handle's
    // environment: its close function replaced, the next close crashed.
    EXPECT_EQ(errorOf("guardMt.__newindex(io.stderr, '__close', 5)"),
              "Attempt to set a field of a userdata that is not an object.");
    EXPECT_EQ(run("local f = io.tmpfile(); pcall(guardMt.__newindex, f, '__close', 5); f:close()"), "");
    EXPECT_EQ(errorOf("guardMt.__newindex(newproxy(), 'x', 1)"), "Attempt to set a field of a userdata that is not an object.");
    EXPECT_EQ(eval("guardMt.__index(io.stderr, 'nothing')"), "nil");
    EXPECT_EQ(eval("guardMt.__index(7, 'x')"), "nil");
    EXPECT_EQ(run("guardMt.__gc(newproxy()); guardMt.__gc(7); guardMt.__gc()"), "");
    EXPECT_EQ(run("guardMt.__newindex(7, 'x', 1)"), "");
    // A module's metamethods do raw reads and writes on their first
    // argument: given anything but a table, nil or an error. A module with
    // variables has them; one is declared here.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    tolua_declare_module(L, "guardModule", 1);
    lua_settop(L, 0);
    ASSERT_EQ(run("guardModuleMt = getmetatable(guardModule); assert(type(guardModuleMt.__newindex) == 'function')"), "");
    EXPECT_EQ(run("guardModule.x = 1; assert(guardModule.x == 1)"), "");
    EXPECT_EQ(eval("guardModuleMt.__index(7, 'x')"), "nil");
    EXPECT_EQ(errorOf("guardModuleMt.__newindex(7, 'x', 1)"), "Attempt to set a field of a value that is not a module.");
    EXPECT_EQ(errorOf("guardModuleMt.__newindex(nil, 'x', 1)"), "Attempt to set a field of a value that is not a module.");
}

TEST_F(LuaRuntimeGuardTest, ScriptHandlerMgrWithANilOrDestroyedReceiver)
{
    ASSERT_EQ(run("guardNode = cc.Node:create(); guardF = function() end"), "");
    // The exact texts for a null self (behind the calling
    // chunk's position, which Lua's error function puts in front).
    EXPECT_EQ(run("guardMgrNil = nil\nScriptHandlerMgr.registerScriptHandler(guardMgrNil, guardNode, guardF, 0)"),
              "[string \"guardMgrNil = nil...\"]:2: "
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_registerScriptHandler00'\n");
    EXPECT_EQ(errorOf("ScriptHandlerMgr.registerScriptHandler(nil, guardNode, guardF, 0)"),
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_registerScriptHandler00'\n");
    EXPECT_EQ(errorOf("ScriptHandlerMgr.unregisterScriptHandler(nil, guardNode, 0)"),
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_unregisterScriptHandler00'\n");
    EXPECT_EQ(errorOf("ScriptHandlerMgr.removeObjectAllHandlers(nil, guardNode)"),
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_removeObjectAllHandlers00'\n");
    EXPECT_EQ(errorOf("ScriptHandlerMgr.registerScriptHandler(nil, nil, guardF, 0)"),
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_registerScriptHandler00'\n");

    // A receiver of another type: the argument line of the failed check.
    EXPECT_EQ(errorOf("ScriptHandlerMgr.registerScriptHandler(7, guardNode, guardF, 0)"),
              "error in function 'registerScriptHandler'.\n     argument #1 is 'number'; 'ScriptHandlerMgr' expected.\n");
    EXPECT_EQ(errorOf("ScriptHandlerMgr.unregisterScriptHandler(guardNode, guardNode, 0)"),
              "error in function 'unregisterScriptHandler'.\n     argument #1 is 'cc.Node'; 'ScriptHandlerMgr' expected.\n");
    EXPECT_EQ(errorOf("ScriptHandlerMgr.removeObjectAllHandlers()"),
              "error in function 'removeObjectAllHandlers'.\n     argument #1 is '[no object]'; 'ScriptHandlerMgr' expected.\n");
    // With a nil receiver the other arguments are still checked first.
    EXPECT_EQ(errorOf("ScriptHandlerMgr.registerScriptHandler(nil, guardNode, 5, 0)"),
              "error in function 'registerScriptHandler'.\n     argument #3 is 'number'; '[not function]' expected.\n");

    // A receiver whose object is gone (the binding nulls the pointer of a
    // destroyed object's userdata): the same null-self text.
    void** gone = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *gone = nullptr;
    luaL_getmetatable(L, "ScriptHandlerMgr");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "guardMgr");
    EXPECT_EQ(errorOf("guardMgr:registerScriptHandler(guardNode, guardF, 0)"),
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_registerScriptHandler00'\n");
    EXPECT_EQ(errorOf("guardMgr:removeObjectAllHandlers(guardNode)"),
              "invalid 'scriptHanlderMgr' in function 'tolua_cc_ScriptHandlerMgr_removeObjectAllHandlers00'\n");

    // The live registry still works.
    EXPECT_EQ(run("ScriptHandlerMgr:getInstance():registerScriptHandler(guardNode, guardF, 0)"), "");
    EXPECT_EQ(run("ScriptHandlerMgr:getInstance():unregisterScriptHandler(guardNode, 0)"), "");
}

TEST_F(LuaRuntimeGuardTest, AnArchiveWithADuplicatedNameLoadsEveryEntry)
{
    LogCapture log;
    corvid::test::writeFile(bundle.file("dup.zip"), corvid::test::readFile(corvid::test::fixture("lua/duplicate_entry.zip")));
    ASSERT_FALSE(corvid::test::readFile(bundle.file("dup.zip")).empty());
    const int guardPreloadedBefore =
        std::stoi(eval("(function() local n = 0; for _ in pairs(package.preload) do n = n + 1 end; return n end)()"));
    EXPECT_EQ(eval("cc.LuaLoadChunksFromZIP('dup.zip')"), "true");
    // mid lies between the two copies of dup: it was dropped.
    EXPECT_EQ(eval("require 'mid'"), "mid");
    EXPECT_EQ(eval("require 'tail'"), "tail");
    // A later entry of the same name replaces an earlier one.
    EXPECT_EQ(eval("require 'dup'"), "second copy");
    EXPECT_EQ(eval("(function() local n = 0; for _ in pairs(package.preload) do n = n + 1 end; return n end)()"),
              std::to_string(guardPreloadedBefore + 3));
    EXPECT_EQ(lua_gettop(L), 0);

    // From C++, as at launch.
    ASSERT_EQ(run("for _, k in ipairs({'dup', 'mid', 'tail'}) do package.preload[k] = nil; package.loaded[k] = nil end"), "");
    EXPECT_TRUE(stack->loadChunksFromZIP("dup.zip"));
    EXPECT_EQ(eval("require 'mid'"), "mid");

    // A script that replaced package.preload: false and a log line, no error.
    ASSERT_EQ(run("guardPreload = package.preload; package.preload = 5"), "");
    EXPECT_EQ(eval("cc.LuaLoadChunksFromZIP('dup.zip')"), "false");
    EXPECT_TRUE(log.contains("package.preload is not a table"));
    ASSERT_EQ(run("package.preload = setmetatable({}, {__newindex = function() error('no') end})"), "");
    EXPECT_EQ(eval("cc.LuaLoadChunksFromZIP('dup.zip')"), "true");
    EXPECT_EQ(eval("type(rawget(package.preload, 'tail'))"), "function");
    ASSERT_EQ(run("package.preload = guardPreload"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}
