// The Lua stack: print and release_print, protected calls and their
// results, search paths and loaders, the cipher settings, the script file
// loader's candidates and the chunk archive (made by the zip tool).
#include "LuaTestSupport.h"

#include "platform/DeprecatedArray.h"
#include "platform/DeprecatedString.h"
#include "platform/DeprecatedValue.h"
#include "lua/XXTEA.h"
#include "lua/tolua_fix.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <unistd.h>

using namespace cc;
using corvid::test::LogCapture;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// The base class supplies the stack, the engine, the state L and a bundle folder that scripts are
// loaded from; this class adds the means to make enciphered chunks for it.
class LuaStackTest : public corvid::test::LuaBundleTest {
protected:
    // Returns the signature followed by the XXTEA ciphertext. The signature is the same whatever
    // key is passed, so a chunk made with another key is still recognised as enciphered and then
    // fails to decipher.
    std::string encipher(const std::string& plain, const std::string& key = "cvd")
    {
        uint32_t len = 0;
        unsigned char* c = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()), uint32_t(plain.size()),
                                         reinterpret_cast<const unsigned char*>(key.data()), uint32_t(key.size()), &len);
        // The ciphertext is binary and may hold zero bytes, so it is copied by the length the
        // cipher reported, not as a C string; the buffer is then ours to free.
        std::string out = "cvd" + std::string(reinterpret_cast<const char*>(c), len);
        free(c);
        return out;
    }
};

} // namespace

TEST_F(LuaStackTest, PrintWritesNothingAndReleasePrintLogsWithItsPrefix)
{
    LogCapture log;
    EXPECT_EQ(run("print('a', 1, nil, true, {})"), "");
    EXPECT_FALSE(log.contains("a\t1"));
    EXPECT_EQ(run("release_print('a', 1, nil, true, {}, print, cc.Node:create())"), "");
    // Values are joined by tabs. Tables and functions appear as their type name, without an
    // address, and an engine object as its class name.
    EXPECT_TRUE(log.contains("[LUA-print] a\t1\tnil\ttrue\ttable\tfunction\tcc.Node"));
    EXPECT_EQ(run("release_print()"), "");
    EXPECT_TRUE(log.contains("[LUA-print] "));
}

TEST_F(LuaStackTest, HandlerResultsBecomeIntegers)
{
    // Fractions are cut toward zero, so -3.9 gives -3; NaN and a table give 0. 1e300 saturates to
    // 0x7FFFFFFFFFFFFFFF, whose low 32 bits are all ones, which read as an int is -1.
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"true", 1}, {"false", 0}, {"'42'", 42}, {"3.9", 3}, {"-3.9", -3}, {"{}", 0}, {"0/0", 0}, {"1e300", -1}}; // huge: saturated, low 32 bits;
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("__f = function() return ") + c.value + " end"), "");
        lua_getglobal(L, "__f");
        // Registering yields the id that the engine calls functions by. The stack is emptied
        // afterwards so that the check on its height measures the call alone.
        int handler = toluafix_register_function(L, -1, 0);
        lua_settop(L, 0);
        EXPECT_EQ(stack->executeFunctionByHandler(handler, 0), c.expected) << c.value;
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // A handler id that names nothing discards the arguments.
    stack->pushInt(1);
    stack->pushInt(2);
    EXPECT_EQ(stack->executeFunctionByHandler(9999, 2), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, ArrayResultsAreBoxedLastFirstAndSkipWhatHoldsNoObject)
{
    ASSERT_EQ(run("__node = cc.Node:create(); __dead = cc.Node:create()\n"
                  "__f = function(a, b) return a + b, true, 'x\\0y', __node, nil, {}, __dead end"), "");
    // The comma expression pushes the global before index -1 is read, which puts the fetch and the
    // lookup in one call.
    Node* live = static_cast<Node*>(tolua_get_object(L, (lua_getglobal(L, "__node"), -1), nullptr));
    lua_settop(L, 0);
    // Both nodes need a reference of their own, because the pool's is dropped on the next line.
    // For __dead that makes the script's release the last one, which destroys the node while its
    // userdata lives on.
    ASSERT_EQ(run("__node:retain(); __dead:retain()"), "");
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(run("__dead:release()"), ""); // its userdata now holds no object
    lua_getglobal(L, "__f");
    int handler = toluafix_register_function(L, -1, 0);
    lua_settop(L, 0);

    // Made after the pool was cleared; an array created earlier would have gone with it.
    __Array* out = __Array::create();
    stack->pushInt(5);
    stack->pushInt(6);
    ASSERT_TRUE(stack->executeFunctionReturnArray(handler, 2, 7, *out));
    EXPECT_EQ(lua_gettop(L), 0);
    // Seven results are read from the last: __dead, the table and nil are skipped, then come the
    // node at 0, the string at 1, true at 2 and 5 + 6 = 11 at 3.
    ASSERT_EQ(out->count(), 4);
    EXPECT_EQ(out->getObjectAtIndex(0), live);
    // Three bytes are compared because the string has a zero in the middle; a plain C string
    // comparison would stop after the x.
    EXPECT_EQ(std::string("x\0y", 3), std::string(static_cast<__String*>(out->getObjectAtIndex(1))->getCString(), 3));
    EXPECT_TRUE(static_cast<__Bool*>(out->getObjectAtIndex(2))->getValue());
    EXPECT_EQ(11.0, static_cast<__Double*>(out->getObjectAtIndex(3))->getValue());

    // No results asked, a failing call, or no function.
    stack->pushInt(1);
    stack->pushInt(2);
    // With no results asked for, the answer is false and the two arguments are still taken off the
    // stack.
    EXPECT_FALSE(stack->executeFunctionReturnArray(handler, 2, 0, *out));
    EXPECT_EQ(lua_gettop(L), 0);
    ASSERT_EQ(run("__g = function() error('no') end"), "");
    lua_getglobal(L, "__g");
    int failing = toluafix_register_function(L, -1, 0);
    lua_settop(L, 0);
    stack->pushInt(1);
    EXPECT_FALSE(stack->executeFunctionReturnArray(failing, 1, 1, *out));
    EXPECT_EQ(lua_gettop(L), 0);
    stack->pushInt(1);
    EXPECT_TRUE(stack->executeFunctionReturnArray(9999, 1, 1, *out));
    EXPECT_EQ(lua_gettop(L), 1); // the arguments stay
    EXPECT_EQ(out->count(), 4);
    lua_settop(L, 0);
    // The array holds the node as well, so it is emptied before the script's own reference is
    // given up.
    out->removeAllObjects();
    ASSERT_EQ(run("__node:release()"), "");
}

TEST_F(LuaStackTest, ErrorsGoToTheScriptsHandlerOrAreReportedWithATraceback)
{
    LogCapture log;
    EXPECT_EQ(engine->executeString("local x = nil; x.y = 1"), 0);
    EXPECT_TRUE(log.contains("[LUA ERROR] [string \"local x = nil; x.y = 1\"]:1: attempt to index local 'x'"));
    EXPECT_TRUE(log.contains("stack traceback:"));
    // Once a global function of this name exists, runtime errors go to it and the log stays
    // silent, as the two checks on 'boom' show.
    ASSERT_EQ(run("function __G__TRACKBACK__(m) __seen = m end"), "");
    log.clear();
    EXPECT_EQ(engine->executeString("error('boom')"), 0);
    EXPECT_EQ(eval("__seen"), "[string \"error('boom')\"]:1: boom");
    EXPECT_FALSE(log.contains("boom"));
    // A syntax error is reported, not dropped.
    EXPECT_EQ(engine->executeString("this is not lua"), 0);
    // The log was cleared before the 'boom' call, which logged nothing about it, so this line
    // comes from the syntax error. The script's handler does not take that one over, since the
    // chunk failed before it could run.
    EXPECT_TRUE(log.contains("[LUA ERROR]"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, SearchPathsLoadersAndReload)
{
    ASSERT_EQ(run("package.path = 'a/?.lua'"), "");
    stack->addSearchPath("scripts");
    // The folder is added at the end with its own pattern, so paths set earlier are searched
    // first.
    EXPECT_EQ(eval("package.path"), "a/?.lua;scripts/?.lua");
    // The file loader sits second, after the preload searcher, and Lua's
    // own file and C searchers are gone; another loader added goes in front
    // of ours.
    EXPECT_EQ(eval("#package.loaders"), "2");
    stack->addLuaLoader([](lua_State*) { return 0; });
    EXPECT_EQ(eval("#package.loaders"), "3");
    EXPECT_EQ(stack->reload(""), 1);
    // The preload function counts its runs. The first require makes the count 1; reload has to
    // forget the cached module and require it again to reach 2.
    ASSERT_EQ(run("package.preload.counter = function() __loads = (__loads or 0) + 1 return __loads end; require 'counter'"), "");
    stack->reload("counter");
    EXPECT_EQ(eval("__loads"), "2");
}

TEST_F(LuaStackTest, CipherSettings)
{
    int len = -1;
    // An empty signature leaves the cipher off: no key is stored, and the length passed to the
    // getter keeps its -1.
    stack->setXXTEAKeyAndSign("cvd", 3, "", 0);
    EXPECT_EQ(stack->getXXTEAKey(&len), nullptr);
    EXPECT_EQ(len, -1);
    stack->setXXTEAKeyAndSign("cvd", 3, "cvd", 3);
    ASSERT_NE(stack->getXXTEAKey(&len), nullptr);
    EXPECT_EQ(len, 3);
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_EQ(stack->getXXTEASign(&len), nullptr);
    EXPECT_FALSE(stack->handleAssert("outside any call"));
}

TEST_F(LuaStackTest, ChunksLoadPlainOrEncipheredAndFailuresAreErrors)
{
    LogCapture log;
    stack->setXXTEAKeyAndSign("cvd", 3, "cvd", 3);
    std::string secret = encipher("return 6 * 7");
    // On success the compiled function is left on the stack for the pcall below; on failure, as
    // further down, an error message stands in its place.
    ASSERT_EQ(stack->luaLoadBuffer(L, secret.data(), int(secret.size()), "secret"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_settop(L, 0);
    // The signature alone, or a ciphertext under another key: an error with
    // a log line, never an empty chunk.
    for (const std::string& bad : {std::string("cvd"), std::string("cvd") + encipher("return 1", "zzz").substr(3)}) {
        // Cleared on each round, so that the second bad chunk must produce a log line of its own.
        log.clear();
        EXPECT_NE(stack->luaLoadBuffer(L, bad.data(), int(bad.size()), "bad"), 0);
        EXPECT_TRUE(log.contains("cannot decipher"));
        EXPECT_TRUE(std::string(lua_tostring(L, -1)).find("bad: cannot decipher") == 0);
        lua_settop(L, 0);
    }
    EXPECT_FALSE(log.contains("cvd\"")) << "the key is never logged";
    // With the cipher off an enciphered chunk is text Lua cannot compile.
    stack->cleanupXXTEAKeyAndSign();
    EXPECT_NE(stack->luaLoadBuffer(L, secret.data(), int(secret.size()), "secret"), 0);
    lua_settop(L, 0);
}

TEST_F(LuaStackTest, TheFileLoaderTriesLuacThenLuaAlongPackagePath)
{
    // This run is the support library's shell command, not the fixture's run, which executes Lua.
    ASSERT_EQ(corvid::test::run("mkdir -p " + bundle.file("scripts/a/b") + " " + bundle.file("a")), 0);
    writeFile(bundle.file("scripts/a/b/c.lua"), "return 'lua file'");
    writeFile(bundle.file("a/b.luac"), "return 'luac file'");
    ASSERT_EQ(run("package.path = './?.lua;scripts/?.lua'"), "");
    // Dots become slashes, so a/b/c is tried under ./ first, where it is absent, and then found
    // under scripts/.
    EXPECT_EQ(eval("require 'a.b.c'"), "lua file");
    // A name ending in .lua tries the .luac file first; x.luac.y is x.
    EXPECT_EQ(eval("require 'a.b.lua'"), "luac file");
    writeFile(bundle.file("x.lua"), "return 'x'");
    EXPECT_EQ(eval("require 'x.luac.y'"), "x");
    EXPECT_NE(run("require 'not.there'"), "");
    // A file that is there but does not compile is reported as broken, with
    // its syntax error, not as a module that was not found.
    writeFile(bundle.file("broken.lua"), "local x = = 1");
    std::string broken = run("require 'broken'");
    EXPECT_NE(broken.find("error loading module 'broken' from file 'broken.lua'"), std::string::npos) << broken;
    EXPECT_NE(broken.find("unexpected symbol near '='"), std::string::npos) << broken;
    EXPECT_EQ(broken.find("not found"), std::string::npos) << broken;
}

TEST_F(LuaStackTest, ScriptsComeOnlyFromTheBundleNotTheCurrentFolder)
{
    // A script and a library in the current folder that the bundle lacks.
    TempDir here;
    writeFile(here.file("stray.lua"), "__stray = true return 'stray'");
    writeFile(here.file("strayc.so"), "not a library");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The folder is changed for the two requires and put back before their results are checked, so
    // './?.lua' would reach the stray files if the loader looked at the current folder.
    ASSERT_EQ(chdir(here.path().c_str()), 0);
    ASSERT_EQ(run("package.path = './?.lua;scripts/?.lua'; package.cpath = './?.so'"), "");
    std::string luaError = run("require 'stray'");
    std::string cError = run("require 'strayc'");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(luaError, "");
    // Shows that the stray script did not run at all, rather than that its result was turned down.
    EXPECT_EQ(eval("__stray"), "nil");
    EXPECT_NE(cError, "");
    // Lua's own C searcher would name the file it tried from package.cpath, so the missing name
    // shows that no such search took place.
    EXPECT_EQ(cError.find("strayc.so"), std::string::npos) << cError;
    // The same name in the bundle loads.
    writeFile(bundle.file("stray.lua"), "return 'bundled'");
    EXPECT_EQ(eval("require 'stray'"), "bundled");
}

TEST_F(LuaStackTest, TheDefaultSearchPathNamesNoFolderOutsideTheBundle)
{
    TempDir outside;
    writeFile(outside.file("outsider.lua"), "return 'outside'");
    // Lua reads LUA_PATH while a state opens its package library, so it must be set before the
    // stack is created and can be removed straight after.
    ASSERT_EQ(setenv("LUA_PATH", (outside.path() + "/?.lua").c_str(), 1), 0);
    LuaStack* fresh = LuaStack::create();
    unsetenv("LUA_PATH");
    ASSERT_NE(fresh, nullptr);
    fresh->retain();
    lua_State* F = fresh->getLuaState();
    // The fixture's run and eval work on L; this second state needs the plain Lua calls.
    ASSERT_EQ(luaL_loadstring(F, "return require 'outsider'"), 0);
    EXPECT_NE(lua_pcall(F, 0, 1, 0), 0) << lua_tostring(F, -1);
    lua_settop(F, 0);
    // The bundle still serves the same name.
    writeFile(bundle.file("outsider.lua"), "return 'bundled'");
    ASSERT_EQ(luaL_loadstring(F, "return require 'outsider'"), 0);
    ASSERT_EQ(lua_pcall(F, 0, 1, 0), 0) << lua_tostring(F, -1);
    EXPECT_STREQ(lua_tostring(F, -1), "bundled");
    lua_settop(F, 0);
    fresh->release();
}

TEST_F(LuaStackTest, ArchivesFillPackagePreload)
{
    LogCapture log;
    stack->setXXTEAKeyAndSign("cvd", 3, "cvd", 3);
    TempDir src;
    writeFile(src.file("main"), "return 'main ran'");
    writeFile(src.file("lib.util"), encipher("return 'enciphered entry'"));
    writeFile(src.file("broken"), "this is not lua");
    ASSERT_EQ(corvid::test::run("mkdir " + src.file("app")), 0);
    // Zipping from inside the folder keeps the entry names bare, and those names become the module
    // names. Naming app/ puts in a directory entry for the loader to skip.
    ASSERT_EQ(corvid::test::run("cd " + src.path() + " && zip -q " + bundle.file("game.zip") + " main app/ lib.util broken"), 0);
    // The result is true although one entry does not compile: that entry is logged and left out,
    // and the others still load.
    EXPECT_TRUE(stack->loadChunksFromZIP("game.zip"));
    EXPECT_EQ(eval("require 'main'"), "main ran");
    EXPECT_EQ(eval("require 'lib.util'"), "enciphered entry");
    EXPECT_EQ(eval("package.preload['app/']"), "nil") << "directories are skipped";
    EXPECT_EQ(eval("package.preload.broken"), "nil");
    EXPECT_TRUE(log.contains("[LUA ERROR] cannot load chunk: [string \"broken\"]"));

    // Enciphered as a whole.
    std::string archive = corvid::test::readFile(bundle.file("game.zip"));
    writeFile(bundle.file("sealed.zip"), encipher(archive));
    // Both tables must be cleared: package.loaded would answer the next require from its cache,
    // and the old preload entry would hide whether the sealed archive supplied a new one.
    ASSERT_EQ(run("package.preload.main = nil; package.loaded.main = nil"), "");
    EXPECT_EQ(eval("cc.LuaLoadChunksFromZIP('sealed.zip')"), "true");
    EXPECT_EQ(eval("require 'main'"), "main ran");

    EXPECT_FALSE(stack->loadChunksFromZIP("missing.zip"));
    // Begins with the signature, so it is taken for an enciphered archive, but what follows was
    // not made with the key.
    writeFile(bundle.file("junk.zip"), "cvd0123456789abcdef");
    EXPECT_FALSE(stack->loadChunksFromZIP("junk.zip"));
    EXPECT_EQ(lua_gettop(L), 0);
}
