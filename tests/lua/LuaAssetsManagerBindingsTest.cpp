// The asset updaters from Lua: the manifest of their five classes, the
// texts of wrong calls, a package updater made by `create` whose empty
// callbacks are skipped on success and failure, a manifest update run from
// Lua against a loopback server that ends with its files in place (its
// events read in Lua), and hostile calls.
#include "LuaTestSupport.h"
#include "NetworkTestSupport.h"
#include "lua/LuaConversions.h"

#include "support/TestSupport.h"

#include "base/EventDispatcher.h"
#include "director/Director.h"
#include "lua/bindings/extension/LuaExtensionModule.h"
#include "lua/bindings/ui/LuaUiModule.h"

#include "extension/AssetsManager.h"
#include "extension/AssetsManagerEx.h"
#include "extension/EventListenerAssetsManagerEx.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "platform/UserDefault.h"

#include <string>
#include <vector>

using namespace cc;
using cc::extension::AssetsManager;
using cc::extension::AssetsManagerEx;
using cc::extension::EventListenerAssetsManagerEx;
using corvid::test::md5sum;
using corvid::test::pumpUntil;
using corvid::test::readFile;
using corvid::test::ServerProcess;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// A fixture that runs the updaters for real: an HTTP server process serves the `root` directory,
// `bundle` plays the release shipped with the program, `work` receives the storage directory and
// `data` holds the user settings. SetUp passes the server and storage addresses to Lua as globals;
// a test then writes a release with a serve helper, starts the update from Lua and pumps until it
// sees the result. Objects that must outlive the pumping are retained by the script and listed in
// the Lua table `keep`, which TearDown releases.
class AxAssetsManagerTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The package updater records versions in the user settings.
        UserDefault::destroyInstance();
        // Set after the old settings instance is destroyed and before anything here asks for a new
        // one, so the recorded versions go under this test's own directory and no earlier test's
        // version is found.
        HostPaths::setDataRoot(data.path());
        // Saved before the test body, because FileUtils is shared by the whole process and paths
        // added during a test would otherwise stay for the next one.
        searchPaths = FileUtils::getInstance()->getSearchPaths();
        corvid::test::LuaTest::SetUp();
        // Needs the Lua state `L`, so it comes after the base SetUp. Without it cc.AssetsManager
        // would be nil, as the registration test below shows for a bare state.
        cc::lua_module_register(L); // the optional modules, as at launch
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test waits on a
        // server that did not start; TearDown still runs.
        ASSERT_TRUE(server.ok());
        // The manifest updater reports through this dispatcher, and the Lua listener hears nothing
        // while it is disabled.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        // The tests build the same path again in C++ to read the results, so a change here must be
        // made there too.
        setGlobal("storage", work.path() + "/store/");
        setGlobal("serverRoot", server.url("/files/"));
    }
    void TearDown() override
    {
        // Balances each script's retain(). The isnull check passes over userdata whose object is
        // already gone, and a test that sets no `keep` passes through unharmed.
        run("if keep then for _, o in ipairs(keep) do if not tolua.isnull(o) then o:release() end end end keep = nil");
        // Runs what the managers left queued before they go.
        corvid::test::pumpFor(0.2);
        // Lua goes down after the pump, so work queued by the managers can still reach Lua
        // functions. The shared search paths, settings and data root are put back afterwards, with
        // the settings instance destroyed before the root changes, as in SetUp.
        corvid::test::LuaTest::TearDown();
        FileUtils::getInstance()->setSearchPaths(searchPaths);
        UserDefault::destroyInstance();
        HostPaths::setDataRoot("");
    }

    // Release 2.0 of the manifest updater on the server (two files and a
    // zip archive), and the bundled release 1.0 with one file.
    void serveManifestRelease()
    {
        // Creates v2 along with v2/b, which the a.txt written next depends on.
        FileUtils::getInstance()->createDirectory(root.path() + "/v2/b");
        writeFile(root.file("v2/a.txt"), "new a");
        writeFile(root.file("v2/b/c.txt"), "new c");
        FileUtils::getInstance()->createDirectory(root.path() + "/pack/e");
        writeFile(root.file("pack/d.txt"), "packed d");
        writeFile(root.file("pack/e/f.txt"), "packed f");
        // Zipping from inside `pack` keeps the entry names relative, d.txt and e/f.txt, so they
        // unpack directly under the storage directory. The archive must exist before its md5 is
        // taken below. A failed ASSERT here ends this helper, not the calling test.
        ASSERT_EQ(0, corvid::test::run("cd '" + root.path() + "/pack' && zip -q -r ../v2/pack.zip d.txt e"));
        writeFile(root.file("version.manifest"), R"({"version": "2.0"})");
        writeFile(bundle.file("a.txt"), "old a");
        // The hash is taken from the file just written. Since "old a" and "new a" hash
        // differently, a.txt counts as changed between the releases, while b/c.txt and pack.zip
        // are absent from 1.0 and count as added; the update must therefore fetch all three.
        writeManifest(bundle.file("project.manifest"), "1.0", "\"a.txt\": {\"md5\": \"" + md5sum(bundle.file("a.txt")) + "\"}");
        // The `compressed` flag marks pack.zip as an archive to unpack; the update test expects
        // its contents in the storage directory and the archive itself gone.
        writeManifest(root.file("project.manifest"), "2.0",
                      "\"a.txt\": {\"md5\": \"" + md5sum(root.file("v2/a.txt")) + "\"},\n" +
                          "\"b/c.txt\": {\"md5\": \"" + md5sum(root.file("v2/b/c.txt")) + "\"},\n" +
                          "\"pack.zip\": {\"md5\": \"" + md5sum(root.file("v2/pack.zip")) + "\", \"compressed\": true}");
    }
    // `assets` is pasted unescaped between the braces, so it must be ready JSON members without a
    // trailing comma. Both releases name the same remote URLs, and it is through these that the
    // bundled 1.0 finds 2.0.
    void writeManifest(const std::string& path, const std::string& version, const std::string& assets)
    {
        // The package URL is written without a final slash on purpose or not, but the manifest
        // reads it back with one: "/files/v2" becomes "/files/v2/" in the update test.
        writeFile(path, "{\"version\": \"" + version + "\", \"packageUrl\": \"" + server.url("/files/v2") + "\",\n" +
                            "\"remoteManifestUrl\": \"" + server.url("/files/project.manifest") + "\",\n" +
                            "\"remoteVersionUrl\": \"" + server.url("/files/version.manifest") + "\",\n" +
                            "\"assets\": {" + assets + "}}\n");
    }
    // The package updater's release "v2": a version text and one zip.
    void servePackage()
    {
        // Written without a line break, as the tests compare the recorded version with exactly
        // "v2".
        writeFile(root.file("version.txt"), "v2");
        FileUtils::getInstance()->createDirectory(root.path() + "/pkg/docs");
        writeFile(root.file("pkg/top.txt"), "top");
        writeFile(root.file("pkg/docs/readme.txt"), "readme");
        // The -D option leaves out entries for directories, so `docs` appears just as part of
        // docs/readme.txt and the updater has to create it itself. pack.zip is made without -D and
        // does carry an entry for its directory.
        ASSERT_EQ(0, corvid::test::run("cd '" + root.path() + "/pkg' && zip -q -r -D ../game.zip top.txt docs"));
    }
    static bool exists(const std::string& path) { return FileUtils::getInstance()->isFileExist(path); }

    // `root` must stay declared above `server`, whose initializer uses its path. Members are
    // destroyed in reverse order, so the server also goes before the directory it serves.
    TempDir root, bundle, work, data;
    ServerProcess server{"http_server.py", {"--root", root.path()}};
    std::vector<std::string> searchPaths;
};

} // namespace

// The state of the always-present modules alone, for the places where each
// module registers its classes.
class AxRegistrationPlaceTest : public corvid::test::LuaTest {
};

// The faster tile maps come with the stack's own start-up; the video player
// with the UI module (after `ccui`); the asset updaters with the extension
// module.
TEST_F(AxRegistrationPlaceTest, EachClassIsRegisteredByItsModule)
{
    EXPECT_EQ(eval("tolua.type(ccexp.TMXTiledMap) .. tolua.type(ccexp.TMXLayer)"), "tabletable");
    // Checked before either module is registered: this fixture does not call lua_module_register,
    // so a class that appears here was registered too early.
    EXPECT_EQ(eval("ccexp.VideoPlayer == nil and ccui == nil and cc.AssetsManager == nil and cc.Manifest == nil"), "true");
    registerLuaUiModule(L);
    // The trailing "nil" shows that the UI module does not bring the asset updaters along; they
    // must wait for the extension module registered next.
    EXPECT_EQ(eval("tolua.type(ccexp.VideoPlayer) .. tolua.type(ccui.Widget) .. tostring(cc.AssetsManager)"), "tabletablenil");
    registerLuaExtensionModule(L);
    EXPECT_EQ(eval("tolua.type(cc.AssetsManager) .. tolua.type(cc.AssetsManagerEx) .. tolua.type(cc.Manifest) .. "
                   "tolua.type(cc.EventAssetsManagerEx) .. tolua.type(cc.EventListenerAssetsManagerEx)"),
              "tabletabletabletabletable");
    // The other modules' classes are where they were.
    EXPECT_EQ(eval("tolua.type(ccexp.TMXLayer) .. tolua.type(cc.TMXLayer) .. tolua.type(cc.ControlButton)"), "tabletabletable");
}

// The five classes with their bases and exactly their functions, and their
// type names.
TEST_F(AxAssetsManagerTest, ManifestOfTheAssetManagerClasses)
{
    // One row per class. `functions` is a list separated by spaces, and `typeidName` is the name
    // in the Itanium C++ ABI's mangling, where each part follows its length: 13 stands before
    // AssetsManager and 15 before AssetsManagerEx. Renaming a class or its namespace changes this
    // text.
    const struct {
        const char* type;
        const char* base;
        const char* functions;
        const char* typeidName;
    } manifest[] = {
        {"cc.AssetsManagerEx", "cc.Ref",
         "getState checkUpdate getStoragePath update getLocalManifest getRemoteManifest downloadFailedAssets create",
         "N2cc9extension15AssetsManagerExE"},
        {"cc.EventListenerAssetsManagerEx", "cc.EventListenerCustom", "create", "N2cc9extension28EventListenerAssetsManagerExE"},
        {"cc.AssetsManager", "cc.Node",
         "new setStoragePath setPackageUrl checkUpdate getStoragePath update setConnectionTimeout setVersionFileUrl "
         "getPackageUrl getConnectionTimeout getVersion getVersionFileUrl deleteVersion create setDelegate",
         "N2cc9extension13AssetsManagerE"},
        {"cc.Manifest", "cc.Ref", "getManifestFileUrl isVersionLoaded isLoaded getPackageUrl getVersion getVersionFileUrl",
         "N2cc9extension8ManifestE"},
        {"cc.EventAssetsManagerEx", "cc.EventCustom",
         "getAssetsManagerEx getAssetId getCURLECode getMessage getCURLMCode getPercentByFile getEventCode getPercent",
         "N2cc9extension20EventAssetsManagerExE"},
    };
    for (const auto& m : manifest) {
        EXPECT_TRUE(classIs(m.type, m.base, m.functions));
        // Both lookup tables must lead to the same Lua type: this one from the C++ type name, the
        // next from the class name without its prefix. substr(3) drops "cc.", so "cc.Manifest" is
        // looked up as "Manifest".
        EXPECT_EQ(g_luaType[m.typeidName], m.type);
        EXPECT_EQ(g_typeCast[std::string(m.type).substr(3)], m.type);
        EXPECT_EQ(eval(std::string("tolua.type(") + m.type + ")"), "table") << m.type;
    }
}

// Covers the two ways a call is refused: a wrong number of arguments, and a right number with a
// type that does not convert. Receivers that are themselves wrong are left to the hostile test at
// the end.
TEST_F(AxAssetsManagerTest, WrongCallsRaiseTheirTexts)
{
    // These globals serve as receivers for the cases below. Nothing retains them, so clearing the
    // autorelease pool before the loop ends would turn the expected texts into dead-object errors.
    ASSERT_EQ(run("m = cc.AssetsManager:new(); ex = cc.AssetsManagerEx:create('none.manifest', storage)"), "");
    // The receiver is not counted, so m:setStoragePath() reports 0 arguments. Spaces and line
    // breaks are part of the texts and differ by kind: method calls end in a space and a line
    // break, the static `create` calls in a line break and a space.
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {"cc.AssetsManager:new('a', 'b', 'c', 'd')",
         "cc.AssetsManager:AssetsManager has wrong number of arguments: 4, was expecting 0 \n"},
        {"cc.AssetsManager:new({})", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_constructor'"},
        {"cc.AssetsManager:create('a', 'b', 'c')", "cc.AssetsManager:create has wrong number of arguments: 3, was expecting 6\n "},
        {"cc.AssetsManager:create('a', 'b', 'c', 1, 2, 3, 4)",
         "cc.AssetsManager:create has wrong number of arguments: 7, was expecting 6\n "},
        {"cc.AssetsManager:create({}, 'b', 'c', 1, 2, 3)", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_create'"},
        {"m:setStoragePath()", "cc.AssetsManager:setStoragePath has wrong number of arguments: 0, was expecting 1 \n"},
        {"m:setStoragePath({})", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_setStoragePath'"},
        {"m:setPackageUrl(true)", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_setPackageUrl'"},
        {"m:setConnectionTimeout('soon')",
         "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_setConnectionTimeout'"},
        {"m:getVersion(1)", "cc.AssetsManager:getVersion has wrong number of arguments: 1, was expecting 0 \n"},
        {"cc.AssetsManagerEx:create('a.manifest', storage, 3)",
         "cc.AssetsManagerEx:create has wrong number of arguments: 3, was expecting 2\n "},
        {"cc.AssetsManagerEx:create({}, storage)", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManagerEx_create'"},
        {"ex:update(1)", "cc.AssetsManagerEx:update has wrong number of arguments: 1, was expecting 0 \n"},
        {"ex:getLocalManifest():getVersion(1)", "cc.Manifest:getVersion has wrong number of arguments: 1, was expecting 0 \n"},
    };
    for (const auto& c : cases)
        expectError(c.code, c.text);
}

// `new` takes 0 to 3 texts (numbers give their text, nil the empty text;
// the storage path gains its "/"); the settings read back.
TEST_F(AxAssetsManagerTest, NewAndSettingsReadBack)
{
    // Covers the conversions at their edges: a number as text, nil as text, and timeouts outside
    // the range of an unsigned 32-bit value.
    ASSERT_EQ(run(R"(
        a = cc.AssetsManager:new()
        b = cc.AssetsManager:new("http://h/p.zip", 7, "/tmp/st")
        c = cc.AssetsManager:new(nil, "v")
        a:setConnectionTimeout(30)
        c:setConnectionTimeout(2^40)
        b:setConnectionTimeout(-5)
    )"),
              "");
    EXPECT_EQ(eval("tolua.type(a) .. ' ' .. a:getReferenceCount()"), "cc.AssetsManager 1");
    // The brackets make empty texts visible, and a getter returning nil instead of "" would raise
    // an error in the concatenation.
    EXPECT_EQ(eval("'[' .. a:getPackageUrl() .. '][' .. a:getVersionFileUrl() .. '][' .. a:getStoragePath() .. ']'"),
              "[][][]");
    EXPECT_EQ(eval("b:getPackageUrl() .. ' ' .. b:getVersionFileUrl() .. ' ' .. b:getStoragePath()"), "http://h/p.zip 7 /tmp/st/");
    EXPECT_EQ(eval("'[' .. c:getPackageUrl() .. '][' .. c:getVersionFileUrl() .. ']'"), "[][v]");
    // Timeouts are clamped, not wrapped: 2^40 is read back as 4294967295, the largest 32-bit
    // value, and -5 as 0.
    EXPECT_EQ(eval("a:getConnectionTimeout() .. ' ' .. c:getConnectionTimeout() .. ' ' .. b:getConnectionTimeout()"),
              "30 4294967295 0");
    // The setters convert as `new` does: 'x' gains its slash, 5 becomes "5" and nil clears the
    // text.
    ASSERT_EQ(run("a:setStoragePath('x'); a:setPackageUrl(5); a:setVersionFileUrl(nil)"), "");
    EXPECT_EQ(eval("a:getStoragePath() .. ' ' .. a:getPackageUrl() .. ' [' .. a:getVersionFileUrl() .. ']'"), "x/ 5 []");
}

// A package updater made by `create` (its last three arguments anything,
// functions included) holds three empty callbacks: its success, its "no new
// version" and its network failure are reported to them and skipped.
TEST_F(AxAssetsManagerTest, CreatedManagerSkipsItsEmptyCallbacks)
{
    servePackage();
    setGlobal("packageUrl", server.url("/files/game.zip"));
    setGlobal("versionUrl", server.url("/files/version.txt"));
    // Nothing listens on this port, so a connection to it is refused at once instead of running
    // into a timeout.
    setGlobal("closedUrl", "http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/v.txt");
    // `f` would set `called` if any of the three arguments were used as a callback. checkUpdate
    // answers before it returns, whereas update() finishes later, so `m` is retained to live
    // through the pumping; `plain` just has to be created.
    ASSERT_EQ(run(R"(
        called = false
        local f = function() called = true end
        m = cc.AssetsManager:create(packageUrl, versionUrl, storage, f, f, f)
        keep = {m}; m:retain()
        plain = cc.AssetsManager:create(packageUrl, versionUrl, storage, nil, {}, 5)
        assert(tolua.type(plain) == "cc.AssetsManager")
        hasUpdate = m:checkUpdate()
        m:update()
    )"),
              "");
    EXPECT_EQ(eval("hasUpdate"), "true");
    auto* manager = globalObject<AssetsManager>("m");
    // The polling lambda below dereferences this pointer, so the test must stop here if the global
    // holds no manager.
    ASSERT_NE(manager, nullptr);
    // The recorded version is the sign of completion: the files are read right after it without
    // further waiting, which relies on the version being stored after unpacking.
    ASSERT_TRUE(pumpUntil([&] { return manager->getVersion() == "v2"; }));
    const std::string storage = work.path() + "/store/";
    EXPECT_EQ(readFile(storage + "top.txt"), "top");
    EXPECT_EQ(readFile(storage + "docs/readme.txt"), "readme");
    EXPECT_EQ(eval("m:getVersion()"), "v2");

    // No new version, then a version check that cannot connect: errors 2
    // and 1 go to the empty error callback.
    corvid::test::LogCapture log;
    // The stored "v2" now equals the server's text, so the check answers false.
    ASSERT_EQ(run("again = m:checkUpdate(); m:update()"), "");
    // A skipped callback leaves nothing to poll for, so a fixed time is pumped to let the queued
    // report run.
    corvid::test::pumpFor(0.3);
    // The URL is switched first and the stored version deleted, so an empty version afterwards
    // shows that the failed update recorded nothing.
    ASSERT_EQ(run("m:setVersionFileUrl(closedUrl); m:deleteVersion(); failed = m:checkUpdate(); m:update()"), "");
    corvid::test::pumpFor(0.3);
    // In Lua `or` yields its last operand when the others are false, here `called`, which began as
    // false. A true value in any of the three would give "true".
    EXPECT_EQ(eval("again or failed or called"), "false");
    EXPECT_EQ(eval("m:getVersion()"), "");
}

// A script's own delegate on a created package updater: progress, success
// and errors reach the functions given to setDelegate (kinds 0 to 2), the
// manager's empty callbacks stay uncalled.
TEST_F(AxAssetsManagerTest, LuaDelegateHearsProgressSuccessAndErrors)
{
    servePackage();
    setGlobal("packageUrl", server.url("/files/game.zip"));
    setGlobal("versionUrl", server.url("/files/version.txt"));
    setGlobal("closedUrl", "http://127.0.0.1:" + std::to_string(corvid::test::closedPort()) + "/v.txt");
    // Each function appends a marked text: "p" with the percentage, "ok", or "e" with the error
    // code. They look up the global `heard` on every call, so the test can later replace the table
    // and the same functions fill the new one.
    ASSERT_EQ(run(R"(
        heard = {}
        m = cc.AssetsManager:create(packageUrl, versionUrl, storage, nil, nil, nil)
        m:retain()
        m:setDelegate(function(percent) heard[#heard + 1] = "p" .. percent end, 0)
        m:setDelegate(function() heard[#heard + 1] = "ok" end, 1)
        m:setDelegate(function(code) heard[#heard + 1] = "e" .. code end, 2)
        m:update()
        function done() for _, h in ipairs(heard) do if h == "ok" then return true end end return false end
    )"),
              "");
    ASSERT_TRUE(pumpUntil([&] { return eval("done()") == "true"; }));
    // Success must be the last thing reported, and the next check wants at least one progress
    // report ahead of it.
    EXPECT_EQ(eval("heard[#heard]"), "ok");
    EXPECT_EQ(eval("heard[1]:sub(1, 1)"), "p");
    // The same delegate again: a failing check reports error 1 (network).
    ASSERT_EQ(run("m:setVersionFileUrl(closedUrl) m:deleteVersion() heard = {} m:update()"), "");
    ASSERT_TRUE(pumpUntil([&] { return eval("#heard > 0") == "true"; }));
    EXPECT_EQ(eval("heard[1]"), "e1");
    // These two texts differ from the generated pattern: setDelegate's has no space around its
    // line break, and the listener's `create` names no class.
    EXPECT_EQ(errorOf("m:setDelegate(function() end)"), "cc.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2\n");
    EXPECT_EQ(errorOf("cc.EventListenerAssetsManagerEx:create(nil)"), "create has wrong number of arguments: 1, was expecting 2 \n");
    // Balances the retain() above, since this test does not put its manager in `keep`.
    ASSERT_EQ(run("m:release()"), "");
}

// A manifest update run from Lua against the loopback server: the files of
// release 2.0 are in place, the manifests read in Lua give their versions,
// and a Lua listener on the manager's events sees them with their values.
TEST_F(AxAssetsManagerTest, ManifestUpdateFromLuaPutsItsFilesInPlace)
{
    serveManifestRelease();
    setGlobal("localManifest", bundle.file("project.manifest"));
    // Everything here is read before any update. The remote manifest already exists as an object
    // but has loaded nothing, which is why its isLoaded is false while the local one is loaded
    // with version 1.0.
    ASSERT_EQ(run(R"(
        ex = cc.AssetsManagerEx:create(localManifest, storage)
        ex:retain(); keep = {ex}
        stateBefore = ex:getState()
        local m = ex:getLocalManifest()
        localInfo = table.concat({tolua.type(m), m:getVersion(), tostring(m:isLoaded()), tostring(m:isVersionLoaded()),
                                  m:getPackageUrl(), m:getManifestFileUrl(), m:getVersionFileUrl()}, "|")
        local r = ex:getRemoteManifest()
        remoteBefore = tolua.type(r) .. " " .. tostring(r:isLoaded())
    )"),
              "");
    EXPECT_EQ(eval("stateBefore"), "0");
    // The manifest's file URLs are the remote ones written in the JSON, not the path of the
    // bundled file it was loaded from.
    EXPECT_EQ(eval("localInfo"), "cc.Manifest|1.0|true|true|" + server.url("/files/v2/") + "|" +
                                     server.url("/files/project.manifest") + "|" + server.url("/files/version.manifest"));
    EXPECT_EQ(eval("remoteBefore"), "cc.Manifest false");

    auto* manager = globalObject<AssetsManagerEx>("ex");
    ASSERT_NE(manager, nullptr);
    // The listener is added before update() so that no event is missed. Each event's values are
    // copied into a plain table during the callback, and the checks afterwards need no event
    // object. The remote version is read on code 3, because the remote manifest is nil once the
    // update is done. Waiting ends on code 8 or 9, so a run ending in 9 fails at the last-code
    // check rather than by running out of time.
    ASSERT_EQ(run(R"(
        seen = {}
        listener = cc.EventListenerAssetsManagerEx:create(ex, function(e)
            seen[#seen + 1] = {type = tolua.type(e), code = e:getEventCode(), asset = e:getAssetId(),
                               message = e:getMessage(), percent = e:getPercent(), byFile = e:getPercentByFile(),
                               curle = e:getCURLECode(), curlm = e:getCURLMCode(), same = e:getAssetsManagerEx() == ex}
            if e:getEventCode() == 3 and not remoteSeen then
                local r = ex:getRemoteManifest()
                remoteSeen = r and r:getVersion()
            end
        end)
        cc.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
        ex:update()
        function finished()
            for _, s in ipairs(seen) do if s.code == 8 or s.code == 9 then return true end end
            return false
        end
    )"),
              "");
    ASSERT_TRUE(pumpUntil([&] { return eval("finished()") == "true"; }));
    const std::string storage = work.path() + "/store/";
    EXPECT_EQ(readFile(storage + "a.txt"), "new a");
    EXPECT_EQ(readFile(storage + "b/c.txt"), "new c");
    EXPECT_EQ(readFile(storage + "d.txt"), "packed d");
    EXPECT_EQ(readFile(storage + "e/f.txt"), "packed f");
    // Just the unpacked contents remain in the storage directory.
    EXPECT_FALSE(exists(storage + "pack.zip"));

    // A failing Lua assert makes run() return its message, so the comparison with "" reports it.
    // The asset names are sorted because the order in which downloads finish is not fixed.
    ASSERT_EQ(run(R"(
        codes, updated, types = {}, {}, {}
        for _, s in ipairs(seen) do
            codes[#codes + 1] = s.code
            if s.code == 6 then updated[#updated + 1] = s.asset end
            types[s.type] = true
            assert(s.same and type(s.percent) == "number" and type(s.byFile) == "number")
            assert(type(s.message) == "string" and s.curle == 0 and s.curlm == 0)
        end
        table.sort(updated)
        lastCode = codes[#codes]
    )"),
              "");
    EXPECT_EQ(eval("lastCode"), "8");
    // The archive counts as one asset: d.txt and e/f.txt from inside it are not reported
    // separately.
    EXPECT_EQ(eval("table.concat(updated, ' ')"), "a.txt b/c.txt pack.zip");
    // `types` is used as a set. next() gives its first key, and a second next() from that key
    // gives nil, so every event had this one type.
    EXPECT_EQ(eval("next(types) .. tostring(next(types, next(types)))"), "cc.EventAssetsManagerExnil");
    EXPECT_EQ(eval("remoteSeen"), "2.0");
    // After the update the local manifest is the 2.0 one, and the next check finds the remote
    // manifest gone.
    EXPECT_EQ(eval("ex:getLocalManifest():getVersion() .. ' ' .. ex:getState() .. ' ' .. ex:getStoragePath()"),
              "2.0 " + std::to_string(int(AssetsManagerEx::State::UP_TO_DATE)) + " " + storage);
    EXPECT_EQ(eval("ex:getRemoteManifest() == nil"), "true");
    // With no failed assets the retry call must simply return. Removing the listener keeps events
    // of the teardown pump away from its Lua function.
    ASSERT_EQ(run("ex:downloadFailedAssets(); cc.Director:getInstance():getEventDispatcher():removeEventListener(listener)"), "");
}

// Hostile calls: receivers that are nil, of another class or destroyed (a
// manifest outlived by its userdata included), odd values; each a Lua error
// or a plain return.
TEST_F(AxAssetsManagerTest, HostileCallsRaiseOrReturn)
{
    serveManifestRelease();
    setGlobal("localManifest", bundle.file("project.manifest"));
    ASSERT_EQ(run(R"(
        dead = cc.AssetsManager:new()
        deadEx = cc.AssetsManagerEx:create(localManifest, storage)
        deadManifest = deadEx:getLocalManifest()
    )"),
              "");
    // None of the three was retained, so clearing the pool drops the managers' last references,
    // and the manifest goes with the manager that owns it. The Lua userdata remain and must now
    // report dead objects.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The dot calls pass the receiver by hand. A cc.Node is refused although it is the base of
    // cc.AssetsManager, and likewise a cc.EventCustom for its derived event class. The dead
    // receivers get their own text, and their arguments are valid, so the receiver alone causes
    // the error.
    const struct {
        const char* code;
        const char* text;
    } errors[] = {
        {"cc.AssetsManager.getVersion(nil)", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_getVersion'"},
        {"cc.AssetsManager.update(cc.Node:create())", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManager_update'"},
        {"cc.AssetsManagerEx.update({})", "invalid arguments in function 'lua_cc_assetsmanager_AssetsManagerEx_update'"},
        {"cc.Manifest.getVersion(cc.Node:create())", "invalid arguments in function 'lua_cc_assetsmanager_Manifest_getVersion'"},
        {"cc.EventAssetsManagerEx.getMessage(cc.EventCustom:new('x'))",
         "invalid arguments in function 'lua_cc_assetsmanager_EventAssetsManagerEx_getMessage'"},
        {"dead:checkUpdate()", "invalid 'self' in function 'lua_cc_assetsmanager_AssetsManager_checkUpdate' (the object is dead: its last reference was released)"},
        {"dead:setStoragePath('/tmp')", "invalid 'self' in function 'lua_cc_assetsmanager_AssetsManager_setStoragePath' (the object is dead: its last reference was released)"},
        {"deadEx:update()", "invalid 'self' in function 'lua_cc_assetsmanager_AssetsManagerEx_update' (the object is dead: its last reference was released)"},
        {"deadEx:getLocalManifest()", "invalid 'self' in function 'lua_cc_assetsmanager_AssetsManagerEx_getLocalManifest' (the object is dead: its last reference was released)"},
        {"deadManifest:getVersion()", "invalid 'self' in function 'lua_cc_assetsmanager_Manifest_getVersion' (the object is dead: its last reference was released)"},
    };
    for (const auto& e : errors)
        expectError(e.code, e.text);
    // These odd values have to return without an error. The timeouts of NaN and 1e300 are not read
    // back, and for a missing manifest file either nil or an unloaded manifest is accepted.
    ASSERT_EQ(run(R"(
        assert(tolua.isnull(dead) and tolua.isnull(deadEx) and tolua.isnull(deadManifest))
        local m = cc.AssetsManager:new("", "", "")
        assert(m:checkUpdate() == false)
        m:setConnectionTimeout(0/0); m:setConnectionTimeout(1e300)
        m:deleteVersion(); m:setPackageUrl(nil)
        local ex = cc.AssetsManagerEx:create("missing.manifest", storage .. "other")
        assert(ex:getLocalManifest() == nil or not ex:getLocalManifest():isLoaded())
        ex:checkUpdate(); ex:update(); ex:downloadFailedAssets()
        assert(type(ex:getState()) == "number")
    )"),
              "");
}
