// The builder module from Lua: cc.CCBAnimationManager, cc.CCBReader and
// cc.CCBProxy as registered (functions in their order, bases, texts), a
// script-controlled document read through the proxy with its outlets and
// callbacks, the handlers the proxy records, and hostile calls on every
// function.
#include "LuaTestSupport.h"

#include "lua/ScriptHandlerMgr.h"
#include "lua/bindings/builder/LuaBuilderTypes.h"
#include "lua/tolua_fix.h"
#include "support/GLTestContext.h"

#include "2d/menus/MenuItem.h"
#include "builder/CCBAnimationManager.h"
#include "builder/CCBReader.h"
#include "ui/extension/ControlButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cc;

namespace {

using corvid::test::fixture;

// Scripts and C++ checks of one test share state through Lua globals: run() executes a chunk and
// gives back its error text, empty on success, and eval() then reads a global or an expression as
// text. Names declared local in a chunk are gone by the next one, so whatever a later check needs
// is left global.
class LuaBuilderTest : public corvid::test::LuaTest {
protected:
    // The order matters: the GL context comes first, then the base class makes the Lua state, and
    // only then can modules be registered on L and globals be set. A failed ASSERT here skips the
    // test body, yet gtest still calls TearDown.
    void SetUp() override
    {
        // Created before the base SetUp and released after the base TearDown, so the context
        // outlives the Lua state and the nodes that the scripts make.
        gl = std::make_unique<corvid::test::GLTestContext>();
        ASSERT_TRUE(gl->ok());
        LuaTest::SetUp();
        cc::lua_module_register(L); // the optional modules, as at launch
        // The document names its pictures from the repository's root.
        FileUtils::getInstance()->addSearchPath(fixture("../.."));
        // Scripts name the document through this global, so the C++ strings holding Lua code need
        // no path pasted into them.
        setGlobal("SCENE", fixture("builder/lua/scene.ccbi"));
        // Objects that a script retains are appended to this list, one entry per retain(), so that
        // TearDown can pair each with one release(). Retaining without appending would leak the
        // object; appending without retaining would release it once too often.
        ASSERT_EQ(run("builderKeep = {}"), "");
    }
    // Undoes SetUp in reverse: script references first, while Lua can still run, then the static
    // setting, the Lua state and last the GL context.
    void TearDown() override
    {
        // The "or {}" lets the loop run when the list was never made, as after a SetUp that
        // stopped early. Clearing the global afterwards drops the list's own references to the
        // released objects.
        run("for _, o in ipairs(builderKeep or {}) do o:release() end builderKeep "
            "= nil");
        // The scale is static in CCBReader and would carry over into later tests;
        // ManagerAndReaderValues sets it to 2, and the hostile calls reach its setter too.
        ccb::CCBReader::setResolutionScale(1.0f);
        LuaTest::TearDown();
        // Last, since destroying nodes in the steps above may still need a current context.
        gl.reset();
    }

    // The handler recorded for a Lua global's object under a kind (0: none).
    int handlerOf(const char* global, ScriptHandlerMgr::HandlerType kind)
    {
        // A missing global gives -1 instead of 0, so a check that expects "no handler" fails on a
        // misspelled or nil global and doesn't pass by accident.
        void* object = globalObject<void>(global);
        return object ? ScriptHandlerMgr::getInstance()->getObjectHandler(object, kind) : -1;
    }

    // Held by pointer so that SetUp and TearDown decide when the context begins and ends, not the
    // fixture's constructor and destructor.
    std::unique_ptr<corvid::test::GLTestContext> gl;
};

// One expected class. The functions are a single string with one space between names, the same
// form that luaBuilderRowNames builds, so one string comparison checks names, order and count
// together.
struct LuaBuilderClass {
    const char* type;
    const char* base;
    const char* functions; // in their documented order
};

// The entries stand in registration order, the proxy last, because the test appends its
// declaration after the generated ones. Adjacent literals are joined by the compiler, so each
// piece but the last of a list must end in a space or two names would run together. The
// hand-written functions are left out here and added where the complete class is checked.
const LuaBuilderClass kLuaBuilderManifest[] = {
    {"cc.CCBAnimationManager", "cc.Ref",
     "new moveAnimationsFromNode setAutoPlaySequenceId "
     "getDocumentCallbackNames actionForSoundChannel setBaseValue "
     "getDocumentOutletNodes getLastCompletedSequenceName setRootNode "
     "runAnimationsForSequenceNamedTweenDuration "
     "addDocumentOutletName getSequences getRootContainerSize "
     "setDocumentControllerName setObject getContainerSize "
     "actionForCallbackChannel getDocumentOutletNames "
     "addDocumentCallbackControlEvents init getKeyframeCallbacks "
     "getDocumentCallbackControlEvents setRootContainerSize "
     "runAnimationsForSequenceIdTweenDuration "
     "getRunningSequenceName getAutoPlaySequenceId addDocumentCallbackName "
     "getRootNode addDocumentOutletNode "
     "getSequenceDuration addDocumentCallbackNode "
     "runAnimationsForSequenceNamed getSequenceId getDocumentCallbackNodes "
     "setSequences debug getDocumentControllerName"},
    {"cc.CCBReader", "cc.Ref",
     "new addOwnerOutletName getOwnerCallbackNames "
     "addDocumentCallbackControlEvents setCCBRootPath addOwnerOutletNode "
     "getOwnerCallbackNodes readSoundKeyframesForSeq getCCBRootPath "
     "getOwnerCallbackControlEvents getOwnerOutletNodes "
     "readUTF8 addOwnerCallbackControlEvents getOwnerOutletNames "
     "setActionManager readCallbackKeyframesForSeq "
     "getAnimationManagersForNodes getNodesWithAnimationManagers "
     "getActionManager setResolutionScale"},
    {"cc.CCBProxy", "cc.Layer", "create createCCBReader readCCBFromFile getNodeTypeName setCallback"},
};

// Joins the row names in table order, neither sorting nor dropping duplicates, so a moved or
// repeated row shows up as a difference. The separator goes before each name but the first: rows
// "create" and "setCallback" give "create setCallback", and a declaration without rows gives an
// empty string.
std::string luaBuilderRowNames(const lua::ClassDecl& d)
{
    std::string names;
    for (size_t i = 0; i < d.rowCount; ++i)
        names += (names.empty() ? "" : " ") + std::string(d.rows[i].name);
    return names;
}

// Reads the scene document through a proxy that owns it; `owner` holds the
// owner outlets by name, `callbacks` the owner callbacks as {name, node,
// events}.
const char* const kLuaBuilderReadScene = R"(
    proxy = cc.CCBProxy:create()
    proxy:retain() builderKeep[#builderKeep + 1] = proxy
    reader = proxy:createCCBReader()
    reader:retain() builderKeep[#builderKeep + 1] = reader
    root = proxy:readCCBFromFile(SCENE, reader, true)
    proxy:addChild(root)
    owner = {}
    local names, nodes = reader:getOwnerOutletNames(), reader:getOwnerOutletNodes()
    for i, name in ipairs(names) do owner[name] = nodes[i] end
    callbacks = {}
    local cbNames, cbNodes, cbEvents = reader:getOwnerCallbackNames(), reader:getOwnerCallbackNodes(),
                                       reader:getOwnerCallbackControlEvents()
    for i, name in ipairs(cbNames) do callbacks[#callbacks + 1] = {name, cbNodes[i], cbEvents[i]} end
    manager = reader:getActionManager()
)";

} // namespace

// Checks the declarations twice: as C++ tables, where order can be compared, and then as the
// classes found in the running Lua state, where the hand-written functions have joined the
// generated ones. A function added to the bindings needs its name in the manifest at the same
// place.
TEST_F(LuaBuilderTest, ClassesInOrderWithTheirBasesAndFunctions)
{
    // The proxy has its own declaration function, so it is appended here to line up with the third
    // manifest entry.
    std::vector<lua::ClassDecl> decls = builderClassDecls();
    decls.push_back(builderProxyDecl());
    // Fatal on purpose: the loop below indexes the manifest with the positions of decls, and a
    // longer list would read past its end.
    ASSERT_EQ(decls.size(), std::size(kLuaBuilderManifest));
    for (size_t i = 0; i < decls.size(); ++i) {
        const LuaBuilderClass& want = kLuaBuilderManifest[i];
        // The place is printed counting from 1, so the first declaration is reported as 1.
        EXPECT_STREQ(decls[i].luaType, want.type) << "registration place " << i + 1;
        EXPECT_EQ(luaBuilderRowNames(decls[i]), want.functions) << want.type;
    }
    // The hand-written additions join the two generated classes.
    std::vector<lua::ClassDecl> manual = builderManualDecls();
    // Must stop the test when it fails, because both elements are read by index right after.
    ASSERT_EQ(manual.size(), 2u);
    EXPECT_STREQ(manual[0].luaType, "cc.CCBReader");
    EXPECT_EQ(luaBuilderRowNames(manual[0]), "load");
    EXPECT_STREQ(manual[1].luaType, "cc.CCBAnimationManager");
    EXPECT_EQ(luaBuilderRowNames(manual[1]), "setCallFuncForLuaCallbackNamed");

    // The added function is expected behind the generated ones, hence the leading space in the
    // appended name.
    EXPECT_TRUE(classIs("cc.CCBAnimationManager", "cc.Ref",
                        std::string(kLuaBuilderManifest[0].functions) + " setCallFuncForLuaCallbackNamed"));
    EXPECT_TRUE(classIs("cc.CCBReader", "cc.Ref", std::string(kLuaBuilderManifest[1].functions) + " load"));
    // No hand-written function is appended for the proxy; its own declaration is the complete
    // list.
    EXPECT_TRUE(classIs("cc.CCBProxy", "cc.Layer", kLuaBuilderManifest[2].functions));
    // Not registered: the sequence and loader classes.
    EXPECT_FALSE(classShape("cc.CCBSequence").registered);
    EXPECT_FALSE(classShape("cc.NodeLoaderLibrary").registered);

    // Objects arrive as their classes, the proxy through its mangled name
    // only (the bare-name cast map has no entry for it).
    ASSERT_EQ(run(R"(
        local p = cc.CCBProxy:create()
        local holder = cc.Node:create()
        holder:addChild(p)
        types = tolua.type(p) .. " " .. tolua.type(holder:getChildren()[1]) .. " " .. tolua.type(cc.CCBReader:new()) ..
                " " .. tolua.type(cc.CCBAnimationManager:new()) .. " " .. tolua.type(p:createCCBReader()) .. " " ..
                tolua.type(cc.CCBReader:new():getActionManager())
        layerCall = p:isVisible() and p:getParent() == holder
    )"),
              "");
    // Six types in the order the script joins them: the proxy as create() returned it, the same
    // proxy fetched again from its parent's children, a new reader, a new manager, the proxy's
    // reader, and the manager a new reader already has. The second one is the interesting case,
    // since there the class is found from the C++ object.
    EXPECT_EQ(eval("types"),
              "cc.CCBProxy cc.CCBProxy cc.CCBReader cc.CCBAnimationManager "
              "cc.CCBReader cc.CCBAnimationManager");
    // isVisible and getParent are not among the proxy's own functions, so the calls succeed only
    // if lookup goes on to the base classes.
    EXPECT_EQ(eval("layerCall"), "true");
    // Asked with count() because operator[] would insert an empty entry for the very name that
    // must be absent.
    EXPECT_EQ(g_typeCast.count("CCBProxy"), 0u);
    // Here operator[] is good enough: a missing key would yield an empty string and fail the
    // comparison.
    EXPECT_EQ(g_typeCast["CCBReader"], "cc.CCBReader");
    EXPECT_EQ(g_typeCast["CCBAnimationManager"], "cc.CCBAnimationManager");
}

// Each case is a snippet that must fail with exactly the given text. Scripts and logs may depend
// on these texts, so the table fixes odd spacing and naming as they are.
TEST_F(LuaBuilderTest, ErrorTexts)
{
    // The four receivers are global so that every case can use them, and retained so that they
    // don't depend on the autorelease pool between one case and the next.
    ASSERT_EQ(run(R"(
        m = cc.CCBAnimationManager:new() m:retain() builderKeep[#builderKeep + 1] = m
        r = cc.CCBReader:new() r:retain() builderKeep[#builderKeep + 1] = r
        p = cc.CCBProxy:create() p:retain() builderKeep[#builderKeep + 1] = p
        n = cc.Node:create() n:retain() builderKeep[#builderKeep + 1] = n
    )"),
              "");
    using corvid::test::countText;
    using corvid::test::invalidArgs;
    using corvid::test::kCountA;
    using corvid::test::kMethodCount;
    using corvid::test::kStaticCount;
    // The proxy functions don't share one count message. This form has one space after CCBProxy,
    // the next has two, and the third starts with a space and leaves the class to the name
    // argument. Merging them would break the comparisons.
    const char* proxyCount = "%s function of CCBProxy has wrong number of "
                             "arguments: %d, was expecting %d\n";
    const char* proxyCount2 = "%s function of CCBProxy  has wrong number of "
                              "arguments: %d, was expecting %d\n";
    // Used for getNodeTypeName and setCallback; the other counted proxy functions use the two
    // forms above.
    const char* leading = " %s has wrong number of arguments: %d, was expecting %d\n";
    // The number pair in a count text is arguments given, then arguments expected. The receiver is
    // not counted: "m:setBaseValue(1, n)" reports 2 against 3. Called with a dot,
    // "cc.CCBReader.setResolutionScale(2)" puts the 2 in the receiver's place and reports 0.
    // Explicit nils do count, so five of them passed to the reader's constructor report 5.
    struct Case {
        const char* code;
        // An owned string, since most texts are formatted while the table is built. The function
        // name inside can differ from the one called: setActionManager reports itself as
        // setAnimationManager, and readCCBFromFile of the proxy carries the prefix cc.CCBReader.
        std::string text;
    } cases[] = {
        {"cc.CCBAnimationManager:new(1)", countText(kMethodCount, "cc.CCBAnimationManager:CCBAnimationManager", 1, 0)},
        {"m:setAutoPlaySequenceId()", countText(kMethodCount, "cc.CCBAnimationManager:setAutoPlaySequenceId", 0, 1)},
        {"m:setBaseValue(1, n)", countText(kMethodCount, "cc.CCBAnimationManager:setBaseValue", 2, 3)},
        {"m:getRunningSequenceName(1)", countText(kMethodCount, "cc.CCBAnimationManager:getRunningSequenceName", 1, 0)},
        {"m:moveAnimationsFromNode(n, 2)", invalidArgs("lua_cc_ccb_CCBAnimationManager_moveAnimationsFromNode")},
        {"m:setBaseValue(1, 'x', 'p')", invalidArgs("lua_cc_ccb_CCBAnimationManager_setBaseValue")},
        {"m:setRootContainerSize('big')", invalidArgs("lua_cc_ccb_CCBAnimationManager_setRootContainerSize")},
        {"m:getContainerSize(r)", invalidArgs("lua_cc_ccb_CCBAnimationManager_getContainerSize")},
        {"m:actionForSoundChannel(n)", invalidArgs("lua_cc_ccb_CCBAnimationManager_actionForSoundChannel")},
        {"m:actionForCallbackChannel({})", invalidArgs("lua_cc_ccb_CCBAnimationManager_actionForCallbackChannel")},
        {"m:setSequences({n})", invalidArgs("lua_cc_ccb_CCBAnimationManager_setSequences")},
        {"m:setSequences('x')", invalidArgs("lua_cc_ccb_CCBAnimationManager_setSequences")},
        {"cc.CCBReader:new(nil, nil, nil, nil, nil)", countText(kMethodCount, "cc.CCBReader:CCBReader", 5, 0)},
        {"cc.CCBReader:new('x')", countText(kMethodCount, "cc.CCBReader:CCBReader", 1, 0)},
        {"cc.CCBReader:new(nil, n)", countText(kMethodCount, "cc.CCBReader:CCBReader", 2, 0)},
        {"r:setActionManager('x')", invalidArgs("lua_cc_ccb_CCBReader_setAnimationManager")},
        {"r:setActionManager()", countText(kMethodCount, "cc.CCBReader:setAnimationManager", 0, 1)},
        {"r:getActionManager(1)", countText(kMethodCount, "cc.CCBReader:getAnimationManager", 1, 0)},
        {"r:readSoundKeyframesForSeq(n)", invalidArgs("lua_cc_ccb_CCBReader_readSoundKeyframesForSeq")},
        {"r:addOwnerOutletNode(m)", invalidArgs("lua_cc_ccb_CCBReader_addOwnerOutletNode")},
        {"cc.CCBReader:setResolutionScale()", countText(kStaticCount, "cc.CCBReader:setResolutionScale", 0, 1)},
        {"cc.CCBReader.setResolutionScale(2)", countText(kStaticCount, "cc.CCBReader:setResolutionScale", 0, 1)},
        {"r:load()", countText(kCountA, "cc.CCBReader:load", 0, 1)},
        {"r:load('a', nil, {width = 1, height = 1}, 4)", countText(kCountA, "cc.CCBReader:load", 4, 1)},
        {"m:setCallFuncForLuaCallbackNamed(nil)",
         countText(kCountA, "cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed", 1, 2)},
        {"m:setCallFuncForLuaCallbackNamed(n, '1:x')",
         invalidArgs("lua_cc_ccb_CCBAnimationManager_setCallFuncForLuaCallbackNamed")},
        {"cc.CCBProxy:create(1)", countText(proxyCount, "cc.CCBProxy:create", 1, 0)},
        {"p:createCCBReader(1)", countText(proxyCount2, "cc.CCBProxy:createCCBReader", 1, 0)},
        {"p:readCCBFromFile(SCENE)", countText(proxyCount2, "cc.CCBReader:readCCBFromFile", 1, 2)},
        {"p:readCCBFromFile(SCENE, r, true, 1)", countText(proxyCount2, "cc.CCBReader:readCCBFromFile", 4, 2)},
        {"p:getNodeTypeName()", countText(leading, "cc.CCBProxy:getNodeTypeName", 0, 1)},
        {"p:setCallback(n)", countText(leading, "cc.CCBProxy:setCallback", 1, 2)},
        {"p:setCallback(n, print, 1, 2)", countText(leading, "cc.CCBProxy:setCallback", 4, 2)},
        // Receivers of another class.
        {"cc.CCBProxy.readCCBFromFile(n, SCENE, r)", "invalid 'self' in function 'lua_cc_CCBProxy_readCCBFromFile'"},
        {"cc.CCBProxy.createCCBReader(r)", "invalid 'self' in function 'lua_cc_CCBProxy_createCCBReader'"},
        {"cc.CCBProxy.setCallback(m, n, print)", "invalid 'self' in function 'lua_cc_CCBProxy_setCallback'"},
        {"cc.CCBReader.load(m, SCENE)", "invalid 'self' in function 'lua_cc_ccb_CCBReader_load'"},
        {"cc.CCBAnimationManager.getSequenceId(r, 'slide')",
         invalidArgs("lua_cc_ccb_CCBAnimationManager_getSequenceId")},
        {"cc.CCBReader.getCCBRootPath(nil)", invalidArgs("lua_cc_ccb_CCBReader_getCCBRootPath")},
    };
    // The cases run in one Lua state with the same receivers, so a case that changed one of them
    // would affect those after it.
    for (const Case& c : cases)
        expectError(c.code, c.text);
}

// Follows one document from reading to playback: outlets and callbacks gathered by the reader, the
// manager's view of the sequences, then one sequence run to its end by stepping the scheduler by
// hand.
TEST_F(LuaBuilderTest, SceneReadThroughTheProxy)
{
    // The shared script pairs the reader's parallel lists: name i belongs to node i, and for
    // callbacks to event value i as well. It leaves proxy, reader, root, owner, callbacks and
    // manager as globals. Proxy and reader are retained, and root is kept alive as the proxy's
    // child.
    ASSERT_EQ(run(kLuaBuilderReadScene), "");
    EXPECT_EQ(eval("tolua.type(root)"), "cc.Layer");
    // Every named node and the type name the proxy gives it.
    ASSERT_EQ(run(R"(
        local order = {"background", "band", "box", "menu", "playItem", "pressButton", "title"}
        local parts = {}
        for _, name in ipairs(order) do
            local node = owner[name]
            parts[#parts + 1] = name .. "=" .. tostring(node and proxy:getNodeTypeName(node))
        end
        typeNames = table.concat(parts, " ")
        cast = tolua.type(tolua.cast(owner.pressButton, proxy:getNodeTypeName(owner.pressButton)))
        local parts = {}
        for _, c in ipairs(callbacks) do parts[#parts + 1] = c[1] .. ":" .. proxy:getNodeTypeName(c[2]) .. ":" .. c[3] end
        callbackList = table.concat(parts, " ")
    )"),
              "");
    // An outlet missing from the document would appear as "name=nil" instead of raising an error,
    // so one failure shows the state of all seven.
    EXPECT_EQ(eval("typeNames"),
              "background=cc.LayerColor band=cc.LayerGradient box=cc.Sprite "
              "menu=cc.Menu "
              "playItem=cc.MenuItemImage pressButton=cc.ControlButton title=cc.Label");
    // The type name the proxy returns is also usable as the target of tolua.cast, which is what
    // scripts need it for.
    EXPECT_EQ(eval("cast"), "cc.ControlButton");
    EXPECT_EQ(eval("callbackList"), "onPlay:cc.MenuItemImage:1 onPress:cc.ControlButton:33");

    // The manager of the document: its sequences by name, none running,
    // the sequence list empty in Lua, the callback keyframes by target.
    EXPECT_EQ(eval("manager:getSequenceId('slide') .. ' ' .. "
                   "manager:getSequenceId('rest') .. ' ' .. "
                   "manager:getSequenceId('nope')"),
              "0 1 -1");
    // An unknown name gives a duration of 0, whereas its id above is -1; only the id tells a
    // missing sequence from one without length.
    EXPECT_EQ(eval("manager:getSequenceDuration('slide') .. ' ' .. "
                   "manager:getSequenceDuration('nope')"),
              "0.5 0");
    // With nothing running the result is nil, not an empty string.
    EXPECT_EQ(eval("manager:getRunningSequenceName()"), "nil");
    EXPECT_EQ(eval("#manager:getSequences()"), "0");
    // The whole string "2:onSlid", prefix included, is the key under which the call action is set
    // further down.
    EXPECT_EQ(eval("table.concat(manager:getKeyframeCallbacks(), ',')"), "2:onSlid");
    EXPECT_EQ(eval("manager:getDocumentControllerName()"), "SceneController");
    EXPECT_EQ(eval("manager:getRootNode() == root"), "true");
    // For a node the result is that node's own content size; ManagerAndReaderValues shows the
    // same, and that nil gives the root container's size instead.
    EXPECT_EQ(eval("manager:getContainerSize(owner.band).width .. 'x' .. "
                   "manager:getContainerSize(owner.band).height"),
              "60x40");
    // These two lists are parallel too: the first manager belongs to the first node, here the
    // document's root.
    EXPECT_EQ(eval("#reader:getAnimationManagersForNodes() .. ' ' .. "
                   "tolua.type(reader:getAnimationManagersForNodes()[1]) "
                   ".. ' ' .. (reader:getNodesWithAnimationManagers()[1] == root "
                   "and 'root' or 'other')"),
              "1 cc.CCBAnimationManager root");

    // A sequence runs: its name while it runs, the Lua call action under
    // the keyframe's name, and the name of the last one completed.
    ASSERT_EQ(run(R"(
        slid = 0
        manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() slid = slid + 1 end), "2:onSlid")
        manager:runAnimationsForSequenceNamed("slide")
        running = manager:getRunningSequenceName()
    )"),
              "");
    // Read inside the script straight after the start, so it doesn't depend on any scheduler step.
    EXPECT_EQ(eval("running"), "slide");
    // No time has passed yet, so the box is at the sequence's starting position; after the updates
    // below it must be at 240.
    EXPECT_EQ(eval("owner.box:getPositionX()"), "40");
    // Actions run on nodes that are on stage.
    auto* proxy = globalObject<Node>("proxy");
    // Fatal, because the pointer is used on the next line.
    ASSERT_NE(proxy, nullptr);
    // The proxy is in no running scene, so it is entered by hand. Entering also reaches its
    // children, the document's root among them, and resumes their actions; without it the updates
    // would move nothing.
    proxy->onEnter();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // 40 steps of 0.016 s make 0.64 s, past the 0.5 s of "slide", so the sequence ends within the
    // loop with some steps to spare.
    for (int i = 0; i < 40; ++i)
        scheduler->update(0.016f);
    // Balances the onEnter above, so the proxy is not torn down while still marked as running.
    proxy->onExit();
    EXPECT_EQ(eval("owner.box:getPositionX()"), "240");
    // Exactly one call: the keyframe must neither be missed between two steps nor fire again in
    // the steps after the end.
    EXPECT_EQ(eval("slid"), "1");
    // Finishing moves the name over: what was the running sequence is now the last completed one,
    // and nothing runs.
    EXPECT_EQ(eval("manager:getLastCompletedSequenceName() .. ' ' .. "
                   "tostring(manager:getRunningSequenceName())"),
              "slide nil");
}

// Three topics on one scene: who is kept alive by a read, which handler kinds setCallback records
// for which node, and how many Lua functions stay held when handlers are refused or replaced.
TEST_F(LuaBuilderTest, ProxyReadsAndRecordsHandlers)
{
    using HT = ScriptHandlerMgr::HandlerType;
    ASSERT_EQ(run(kLuaBuilderReadScene), "");
    // The proxy owns the document it read; read without the flag it still
    // does, with false nothing does (the reader holds its owner).
    EXPECT_EQ(run(R"(
        -- The reader holds its owner.
        local count = proxy:getReferenceCount()
        local r2 = proxy:createCCBReader()
        defaultOwned = tostring(proxy:readCCBFromFile(SCENE, r2) ~= nil) .. " " .. (proxy:getReferenceCount() - count)
        local r3 = proxy:createCCBReader()
        unowned = tostring(proxy:readCCBFromFile(SCENE, r3, false) ~= nil) .. " " .. (proxy:getReferenceCount() - count)
        none = tostring(proxy:readCCBFromFile("", r3)) .. tostring(proxy:readCCBFromFile(SCENE, nil)) ..
               tostring(proxy:readCCBFromFile(nil, r3)) .. tostring(proxy:readCCBFromFile(SCENE, proxy))
    )"),
              "");
    // The number is the growth of the proxy's reference count since before the read: one
    // reference, taken by the new reader for its owner.
    EXPECT_EQ(eval("defaultOwned"), "true 1");
    // Still 1 and not 2, measured from the same starting count: the read with false added no
    // reference to the one from the read before.
    EXPECT_EQ(eval("unowned"), "true 1");
    // Four refused reads in a row, each giving nil without an error: an empty name, no reader, no
    // name, and a proxy where the reader belongs.
    EXPECT_EQ(eval("none"), "nilnilnilnil");

    // Handlers by kind: the menu item's tap; a control's events by mask
    // bit (1 by default, none for 0); nothing for other nodes.
    ASSERT_EQ(run(R"(
        item, button = owner.playItem, owner.pressButton
        other = cc.ControlButton:create() other:retain() builderKeep[#builderKeep + 1] = other
        plain = owner.background
        tapped = {}
        proxy:setCallback(item, function(tag, sender) tapped[#tapped + 1] = tag .. ":" .. tolua.type(sender) end)
        proxy:setCallback(button, function(sender, mask) tapped[#tapped + 1] = tolua.type(sender) .. ":" .. mask end, 3)
        proxy:setCallback(other, function() end)
    )"),
              "");
    // A menu item has a single kind to record, so its call passes no mask.
    EXPECT_GT(handlerOf("item", HT::MENU_ITEM_TAP), 0);
    // The button was given mask 3, which is 1 + 2: bit 1 records CONTROL_DOWN and bit 2 records
    // CONTROL_DRAG_INSIDE. The next bit is not set, so CONTROL_DRAG_OUTSIDE must stay at 0.
    EXPECT_GT(handlerOf("button", HT::CONTROL_DOWN), 0);
    EXPECT_GT(handlerOf("button", HT::CONTROL_DRAG_INSIDE), 0);
    EXPECT_EQ(handlerOf("button", HT::CONTROL_DRAG_OUTSIDE), 0);
    // Called without a mask, so the default of 1 applies and only the first of the two kinds is
    // recorded.
    EXPECT_GT(handlerOf("other", HT::CONTROL_DOWN), 0);
    EXPECT_EQ(handlerOf("other", HT::CONTROL_DRAG_INSIDE), 0);

    // The engine's script events reach them.
    auto* item = globalObject<MenuItem>("item");
    auto* button = globalObject<extension::ControlButton>("button");
    // Both pointers are checked before the events are sent through them.
    ASSERT_TRUE(item && button);
    // Triggers the tap directly, with no touch event and no running scene.
    item->activate();
    button->sendActionsForControlEvents(extension::Control::EventType::DRAG_INSIDE);
    // The two handlers take their arguments in different order: a menu item passes tag, then
    // sender, and a control passes sender, then event mask. The 2 is the mask value of the one
    // event sent, not the 3 that was registered.
    EXPECT_EQ(eval("table.concat(tapped, ' ')"), "-1:cc.MenuItemImage cc.ControlButton:2");

    // Each kind owns its id: dropping one leaves the other working.
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(button, HT::CONTROL_DOWN);
    // The handlers look up the global "tapped" each time they run, so replacing the table is
    // enough to start from an empty record.
    ASSERT_EQ(run("tapped = {}"), "");
    button->sendActionsForControlEvents(extension::Control::EventType::DRAG_INSIDE);
    EXPECT_EQ(eval("table.concat(tapped, ' ')"), "cc.ControlButton:2");

    // Mask 0, other nodes and no node record nothing and keep no function.
    const int before = heldFunctions();
    // The calls cover a control with no event bits, a layer that is neither control nor menu item,
    // no node at all, and a string in place of the function. None may raise an error, as the empty
    // result demands.
    ASSERT_EQ(run(R"(
        proxy:setCallback(other, function() end, 0)
        proxy:setCallback(plain, function() end, 1)
        proxy:setCallback(nil, function() end)
        proxy:setCallback(other, "not a function", 0)
    )"),
              "");
    // A function kept by any of the four calls would raise this count even if no handler could be
    // found for it.
    EXPECT_EQ(heldFunctions(), before);
    // The background is a colour layer; both kinds are asked for, since either could have been
    // recorded by mistake.
    EXPECT_EQ(handlerOf("plain", HT::CONTROL_DOWN), 0);
    EXPECT_EQ(handlerOf("plain", HT::MENU_ITEM_TAP), 0);
    // Replacing a handler releases the one it replaces.
    ASSERT_EQ(run("proxy:setCallback(item, function() end)"), "");
    // The new function adds one and the replaced one gives one back, so an unchanged count proves
    // the release.
    EXPECT_EQ(heldFunctions(), before);

    // Type names of nodes made in Lua.
    EXPECT_EQ(eval("proxy:getNodeTypeName(cc.LayerGradient:create()) .. ' ' .. "
                   "proxy:getNodeTypeName(cc.LayerColor:create()) "
                   ".. ' ' .. proxy:getNodeTypeName(ccui.Scale9Sprite:create()) "
                   ".. ' ' .. proxy:getNodeTypeName(cc.Node:create()) "
                   ".. ' ' .. proxy:getNodeTypeName(cc.Layer:create()) .. ' ' .. "
                   "tostring(proxy:getNodeTypeName(nil)) .. ' ' .. "
                   "tostring(proxy:getNodeTypeName(manager)) .. ' ' .. "
                   "proxy:getNodeTypeName(cc.MenuItemFont:create('x'))"),
              "cc.LayerGradient cc.LayerColor ccui.Scale9Sprite No Support "
              "cc.Layer nil nil cc.MenuItemFont");
}

// Reads documents without the proxy's readCCBFromFile, through load and its optional owner and
// size, and then goes through the constructor's forms by number of arguments.
TEST_F(LuaBuilderTest, LoadAndReaderForms)
{
    // select("#", ...) counts returned values, which separates a call that returns nothing from
    // one that returns nil; tostring or tolua.type could not show that difference for a stored
    // result.
    ASSERT_EQ(run(R"(
        local r = cc.CCBReader:new()
        loaded = tolua.type(r:load(SCENE))
        local r2 = cc.CCBProxy:create():createCCBReader()
        local owner = cc.Node:create()
        withOwner = tolua.type(r2:load(SCENE, owner, {width = 200, height = 100}))
        ownerOutlets = #r2:getOwnerOutletNames()
        container = r2:getActionManager():getContainerSize(nil).width .. "x" .. r2:getActionManager():getContainerSize(nil).height
        -- A number for the size, a table for the name, an owner that is not
        -- an object: no value and no error.
        counts = select("#", r2:load(SCENE, nil, 5)) .. select("#", r2:load({})) .. select("#", r2:load(SCENE, 7))
        missing = tostring(r2:load("no/such/file"))
    )"),
              "");
    // The default reader has no loader library: it reads no node.
    EXPECT_EQ(eval("loaded"), "nil");
    // This reader came from a proxy and not from the constructor, and it can create the document's
    // nodes.
    EXPECT_EQ(eval("withOwner"), "cc.Layer");
    // The same seven outlets that SceneReadThroughTheProxy lists, now collected for a plain node
    // as owner.
    EXPECT_EQ(eval("ownerOutlets"), "7");
    // The third argument of load becomes the root container size, which the manager returns when
    // asked with nil.
    EXPECT_EQ(eval("container"), "200x100");
    // Three counts written side by side, one per refused call. A call returning nil would show a 1
    // in its place.
    EXPECT_EQ(eval("counts"), "000");
    // A file that can't be found does return a value, nil, unlike the calls with unsuitable
    // arguments above.
    EXPECT_EQ(eval("missing"), "nil");

    // The constructor's forms: a copy of a reader keeps its root path; the
    // parameters that have no Lua class take only nil; a copy of no reader
    // is none.
    ASSERT_EQ(run(R"(
        local base = cc.CCBReader:new()
        base:setCCBRootPath("root/")
        copied = cc.CCBReader:new(base):getCCBRootPath()
        forms = tolua.type(cc.CCBReader:new(nil, nil)) .. " " .. tolua.type(cc.CCBReader:new(nil, nil, nil)) .. " " ..
                tolua.type(cc.CCBReader:new(nil, nil, nil, nil))
        copyOfNone = tostring(cc.CCBReader:new(nil))
        path = cc.CCBReader:new():getCCBRootPath() .. "|" .. base:getCCBRootPath()
    )"),
              "");
    EXPECT_EQ(eval("copied"), "root/");
    // Two, three and four nils each choose a different constructor form, and all of them produce a
    // reader.
    EXPECT_EQ(eval("forms"), "cc.CCBReader cc.CCBReader cc.CCBReader");
    // A single nil chooses the copying form, which has nothing to copy. So new(nil) differs from
    // new(), which makes a fresh reader.
    EXPECT_EQ(eval("copyOfNone"), "nil");
    // A fresh reader's path is empty, and the copied reader still has its own path after the copy
    // was made.
    EXPECT_EQ(eval("path"), "|root/");
}

// The parameters whose classes have no Lua form take only nil: the results
// are none or false and nothing is read; the sequences take only arrays
// without objects of other classes.
TEST_F(LuaBuilderTest, NilSequencesPropertiesAndReaders)
{
    // A real scene is needed so that "slide" exists before the list is emptied; otherwise the -1
    // at the end would prove nothing.
    ASSERT_EQ(run(kLuaBuilderReadScene), "");
    ASSERT_EQ(run(R"(
        results = tostring(manager:actionForSoundChannel(nil)) .. " " .. tostring(manager:actionForCallbackChannel(nil)) ..
                  " " .. tostring(reader:readSoundKeyframesForSeq(nil)) .. " " ..
                  tostring(reader:readCallbackKeyframesForSeq(nil))
        -- The reader is not marked failed: it still reads a document.
        again = tolua.type(proxy:readCCBFromFile(SCENE, proxy:createCCBReader()))
        -- Arrays without objects empty the list; the named sequences are gone.
        manager:setSequences({1, "x", nil})
        afterEmpty = manager:getSequenceId("slide")
    )"),
              "");
    // The two action functions return nil and the two keyframe functions return false; all four
    // accept the nil without an error.
    EXPECT_EQ(eval("results"), "nil nil false false");
    // Read through the same proxy but with a new reader, after the refused calls on the old one.
    EXPECT_EQ(eval("again"), "cc.Layer");
    // The id of "slide" was 0 with the scene's own sequences. An array holding a foreign object,
    // such as {n} in ErrorTexts, is an error instead and doesn't count as empty.
    EXPECT_EQ(eval("afterEmpty"), "-1");
    // A fresh reader with no document reads an empty text.
    EXPECT_EQ(eval("'[' .. cc.CCBReader:new():readUTF8() .. ']'"), "[]");
}

// Writes through each setter and adder, then reads everything back as one string, so a mismatch
// shows at which position a value was lost or mixed up. No document is involved.
TEST_F(LuaBuilderTest, ManagerAndReaderValues)
{
    // m stays global while the nodes and the reader are local. Everything happens within this one
    // chunk, so the objects need no retain.
    ASSERT_EQ(run(R"(
        m = cc.CCBAnimationManager:new()
        local n = cc.Node:create()
        n:setContentSize({width = 30, height = 20})
        m:setRootContainerSize({width = 64, height = 48})
        m:setAutoPlaySequenceId(3)
        m:addDocumentOutletName("a") m:addDocumentOutletNode(n)
        m:addDocumentCallbackName("cb") m:addDocumentCallbackNode(n) m:addDocumentCallbackControlEvents(33)
        m:setDocumentControllerName("C")
        m:setBaseValue(5, n, "opacity") m:setObject(n, n, "displayFrame")
        local other = cc.Node:create()
        m:moveAnimationsFromNode(n, other)
        m:setRootNode(n)
        values = table.concat({m:getRootContainerSize().width, m:getContainerSize(nil).height, m:getContainerSize(n).width,
                               m:getAutoPlaySequenceId(), m:getDocumentOutletNames()[1], #m:getDocumentOutletNodes(),
                               m:getDocumentCallbackNames()[1], #m:getDocumentCallbackNodes(),
                               m:getDocumentCallbackControlEvents()[1], m:getDocumentControllerName(),
                               tostring(m:getRootNode() == n), tostring(m:init()), select('#', m:debug()),
                               m:getLastCompletedSequenceName() == "" and "none" or "?"}, " ")
        local r = cc.CCBReader:new()
        r:addOwnerOutletName("o") r:addOwnerOutletNode(n) r:addOwnerCallbackControlEvents(4)
        r:setActionManager(m)
        r:addDocumentCallbackControlEvents(8)
        readerValues = table.concat({r:getOwnerOutletNames()[1], #r:getOwnerOutletNodes(),
                                     r:getOwnerCallbackControlEvents()[1], tostring(r:getActionManager() == m),
                                     m:getDocumentCallbackControlEvents()[2], #r:getOwnerCallbackNames()}, " ")
        cc.CCBReader:setResolutionScale(2)
    )"),
              "");
    // The first three numbers come from different sources: 64 and 48 are the root container's
    // width and height, the latter through getContainerSize(nil), and 30 is the node's own width.
    // The 0 near the end counts the values debug() returns, and "none" stands for the empty name
    // of a manager that has completed no sequence.
    EXPECT_EQ(eval("values"), "64 48 30 3 a 1 cb 1 33 C true true 0 none");
    // The 8 was added through the reader but is read from m as its second entry, behind the 33:
    // the reader passes document values on to the manager it was given. The final 0 shows that
    // adding callback events does not add callback names.
    EXPECT_EQ(eval("readerValues"), "o 1 4 true 8 0");
    // Read on the C++ side to show that the call from Lua changed the static value; TearDown sets
    // it back to 1.
    EXPECT_FLOAT_EQ(ccb::CCBReader::getResolutionScale(), 2.0f);
}

// Every function of the three classes with hostile receivers and
// arguments: a Lua error or a return, never a crash.
TEST_F(LuaBuilderTest, HostileCallsOnEveryFunction)
{
    // Supplies live receivers and nodes; the proxy and reader are retained, so they survive the
    // clearing of the pool below.
    ASSERT_EQ(run(kLuaBuilderReadScene), "");
    // Made without retain, so the autorelease pool holds the only reference to each, while the Lua
    // globals go on naming them.
    ASSERT_EQ(run(R"(
        deadManager = cc.CCBAnimationManager:new()
        deadReader = cc.CCBReader:new()
        deadProxy = cc.CCBProxy:create()
        deadNode = cc.Node:create()
    )"),
              "");
    // Destroys the four objects now, which leaves Lua values whose native object is gone.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Fatal, because with any of the four still alive the calls below would no longer test dead
    // receivers and arguments.
    ASSERT_EQ(eval("tolua.isnull(deadManager) and tolua.isnull(deadReader) and "
                   "tolua.isnull(deadProxy) and "
                   "tolua.isnull(deadNode)"),
              "true");
    // Function names are read from the class tables in the registry, so newly registered functions
    // are covered without a change here; sorting makes the order repeatable, since pairs() has
    // none. pcall turns a Lua error into a return value, so the loop goes on. Per function 11
    // receivers (10 and one step past the end) get 2 counted calls and 25 values get 5: 22 + 125 =
    // 147.
    std::string error = run(R"(
        local nan = 0 / 0
        local classes = {
            {"cc.CCBAnimationManager", manager},
            {"cc.CCBReader", reader},
            {"cc.CCBProxy", proxy},
        }
        local receivers = {nil, false, 1, "x", {}, deadManager, deadReader, deadProxy, deadNode, root}
        local values = {nil, false, true, nan, 1 / 0, -1, 2 ^ 40, "", "x", {}, {nan, nan}, {width = nan, height = nan},
                        function() end, deadManager, deadReader, deadProxy, deadNode, root, manager, reader, proxy,
                        owner.box, owner.pressButton, owner.playItem}
        calls = 0
        for _, c in ipairs(classes) do
            local methods = debug.getregistry()[c[1]]
            local names = {}
            for name, f in pairs(methods) do
                if type(f) == "function" and name:sub(1, 2) ~= "__" then names[#names + 1] = name end
            end
            table.sort(names)
            for _, name in ipairs(names) do
                local f = methods[name]
                for ri = 1, #receivers + 1 do
                    pcall(f, receivers[ri])
                    pcall(f, receivers[ri], "x", nan)
                    calls = calls + 2
                end
                pcall(f, c[1] == "cc.CCBProxy" and cc.CCBProxy or c[2])
                for vi = 1, #values + 1 do
                    local v = values[vi]
                    pcall(f, c[2], v)
                    pcall(f, c[2], v, v)
                    pcall(f, c[2], "x", v)
                    pcall(f, c[2], v, v, v)
                    pcall(f, c[2], SCENE, v, v)
                    calls = calls + 5
                end
            end
        end
        -- The root the hostile calls may have replaced comes back (the
        -- manager does not hold its root, so it must not outlive it).
        manager:setRootNode(root)
        -- The calls had the manager keep the proxy as a document node: an
        -- ancestor of its root, which holds the manager as its user object.
        -- That cycle is the script's own; taking the root off the proxy
        -- breaks it, so the leak checker sees only what the engine leaves.
        proxy:removeChild(root)
        -- The live objects still work.
        ok = tolua.type(proxy:readCCBFromFile(SCENE, proxy:createCCBReader())) .. " " .. manager:getSequenceId("rest")
    )");
    // Errors inside the loops are caught by pcall, so a text here would come from the script
    // itself, such as the steps after the loops that restore the root.
    EXPECT_EQ(error, "");
    // "rest" had id 1 in the scene; it is gone because setSequences was among the functions
    // called, and an empty table empties the list. The manager answering -1 and the proxy reading
    // the document again show that both still work.
    EXPECT_EQ(eval("ok"), "cc.Layer -1");
    // Guards against loops that ran over nothing: with 147 counted calls per function, seven
    // functions are enough to pass 1000, while empty class tables would leave the count at 0 and
    // every other check could still look fine.
    EXPECT_GT(std::stoi(eval("calls")), 1000);
}
