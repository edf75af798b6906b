// The manifest of what the Lua stack registers: the modules in their order,
// and every class of the core module with its base and its functions, so
// that a missing or misplaced row fails here.
#include "LuaTestSupport.h"

#include "lua/LuaConversions.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Reads the bindings back out of a live Lua state and compares them with lists written out by
// hand. The module test checks names and globals through join and eval. The class test gets each
// type's base and functions from describe, compares them with a manifest row in both directions,
// then looks at the class tables and the type-name maps. Because the lists are kept apart from the
// registration code, a deliberate change to a listed binding has to be made here as well. The
// class loop walks the manifest, so a registered class with no row goes unreported.
class LuaManifestTest : public corvid::test::LuaTest {
protected:
    // The sorted function names of a type metatable, and its base's name.
    std::pair<std::string, std::vector<std::string>> describe(const std::string& type)
    {
        // The function list has to arrive in ascending order, because the class test searches it
        // with std::binary_search; unsorted names could be reported as missing although they are
        // registered.
        ClassShape shape = classShape(type);
        return {shape.base, shape.functions};
    }
};

// Flattens a list into one space-separated string, so that a single EXPECT_EQ covers content and
// order and prints both sides whole on failure. An empty list gives an empty string.
std::string join(const std::vector<std::string>& v)
{
    std::string s;
    // The separator depends on whether anything has been written yet: for "cc", "gl" the string
    // grows to "cc" and then "cc gl". The parentheses matter, since without them the conditional
    // would swallow the " " + e part, the first element would add nothing, and the string would
    // stay empty for good.
    for (const std::string& e : v)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

} // namespace

// The order of the steps counts here: the state is examined as the fixture leaves it, and only
// then are the extension modules added, so the two situations can be told apart.
TEST_F(LuaManifestTest, ModulesRegisterInTheirFixedOrder)
{
    // The comparison is on the joined text, so swapping two different modules fails even if the
    // same set is registered. Some words repeat, and the text does not show where one module's
    // name ends and the next begins.
    EXPECT_EQ(join(LuaStack::moduleNames()), "cc gl cc.utils matrix experimental experimental manual physics physics manual LuaObjcBridge deprecated deprecated manual ScriptHandlerMgr");
    // Five type names are concatenated without separators: four tables (cc, tolua, LuaObjcBridge,
    // ScriptHandlerMgr) and then one function, release_print. A global that was never registered
    // would put "nil" in its place.
    EXPECT_EQ(eval("type(cc) .. type(tolua) .. type(LuaObjcBridge) .. type(ScriptHandlerMgr) .. type(release_print)"),
              "tabletabletabletablefunction");
    // This has to come before the luaopen call below, which fills the entry; afterwards the
    // expression would give "true".
    EXPECT_EQ(eval("package.preload.cjson ~= nil"), "false") << "preloaded by the launch handler's step";
    luaopen_lua_extensions_more(L);
    // Entries in package.preload are loader functions that require calls on first use. Only their
    // presence is checked, so none of the three modules is opened here.
    EXPECT_EQ(eval("type(package.preload.cjson) .. type(package.preload.zlib) .. type(package.preload.lfs)"),
              "functionfunctionfunction");
}

// Every class of the core module's first part with its base and every
// function its declaration registers (generated and hand-written rows); a
// missing class, base or function fails, and so does an extra function.
TEST_F(LuaManifestTest, CoreClassesWithTheirBasesAndFunctions)
{
    // One row per type. Long function lists rely on adjacent string literals being joined, so each
    // continued piece must end in a space: without it, "getChildren" and "setOnExitCallback" would
    // fuse into one word, which would be reported as missing while the two real names showed up as
    // extra.
    const struct {
        const char* type;
        const char* base; // "tolua_commonclass": no bound base
        // Names are separated by whitespace and may stand in any order. A row holds only what the
        // type registers itself: cc.Scene lists five functions and leaves addChild to its base
        // cc.Node, while clone is repeated for listeners that register their own. An empty string
        // means the type must register no functions at all.
        const char* functions;
    } manifest[] = {
        {"cc.Ref", "tolua_commonclass", "release retain getReferenceCount"},
        {"cc.Console", "cc.Ref", "stop listenOnTCP listenOnFileDescriptor log wait send addCommand"},
        {"cc.Node", "cc.Ref",
         "addChild removeComponent getDescription setRotationSkewY setOpacityModifyRGB setCascadeOpacityEnabled getChildren "
         "setOnExitCallback pause convertToWorldSpaceAR isIgnoreAnchorPointForPosition getChildByName updateDisplayedOpacity "
         "getCameraMask setRotation setScaleZ setScaleY setScaleX setRotationSkewX setonEnterTransitionDidFinishCallback "
         "removeAllComponents getOpacity setCameraMask getTag getGLProgram getNodeToWorldTransform getPosition3D removeChild "
         "convertToWorldSpace getScene getEventDispatcher setSkewX setGLProgramState setOnEnterCallback setNormalizedPosition "
         "setonExitTransitionDidStartCallback convertTouchToNodeSpace removeAllChildren getNodeToParentAffineTransform "
         "isCascadeOpacityEnabled setParent getName resume getRotation3D getNodeToParentTransform convertTouchToNodeSpaceAR "
         "convertToNodeSpace setPosition stopActionByTag reorderChild ignoreAnchorPointForPosition setSkewY setPositionZ "
         "setRotation3D setPositionX setNodeToParentTransform getAnchorPoint getNumberOfRunningActions updateTransform isVisible "
         "getChildrenCount convertToNodeSpaceAR addComponent runAction isOpacityModifyRGB getRotation getAnchorPointInPoints visit "
         "removeChildByName getGLProgramState setScheduler stopAllActions getSkewX getSkewY getDisplayedColor getActionByTag "
         "setName getDisplayedOpacity getLocalZOrder getScheduler getParentToNodeAffineTransform getOrderOfArrival "
         "setActionManager setColor isRunning getParent getPositionZ getPositionY getPositionX removeChildByTag setPositionY "
         "getNodeToWorldAffineTransform updateDisplayedColor setVisible getParentToNodeTransform isScheduled setGlobalZOrder "
         "setScale getChildByTag setOrderOfArrival getScaleZ getScaleY getScaleX setLocalZOrder getWorldToNodeAffineTransform "
         "setCascadeColorEnabled setOpacity cleanup getComponent getContentSize stopAllActionsByTag getColor getBoundingBox "
         "setEventDispatcher getGlobalZOrder draw setUserObject removeFromParent setPosition3D update sortAllChildren "
         "getWorldToNodeTransform setGLProgram getScale getNormalizedPosition getRotationSkewX getRotationSkewY setTag "
         "isCascadeColorEnabled stopAction getActionManager create "
         "registerScriptHandler unregisterScriptHandler scheduleUpdateWithPriorityLua unscheduleUpdate getPosition "
         "setContentSize setAnchorPoint enumerateChildren setAdditionalTransform setPhysicsBody removeFromPhysicsWorld "
         "getPhysicsBody isTouchEnabled setTouchEnabled isTouchSwallowEnabled setTouchSwallowEnabled isTouchCaptureEnabled "
         "setTouchCaptureEnabled setTouchMode getTouchMode removeTouchEvent getCascadeBoundingBox"},
        {"cc.Scene", "cc.Node", "render createWithSize create getPhysicsWorld createWithPhysics"},
        {"cc.EventListener", "cc.Ref", "setEnabled clone isEnabled checkAvailable"},
        {"cc.EventListenerKeyboard", "cc.EventListener", "create registerScriptHandler clone"},
        {"cc.EventListenerMouse", "cc.EventListener", "create registerScriptHandler clone"},
        {"cc.Director", "tolua_commonclass",
         "pause setEventDispatcher setContentScaleFactor getContentScaleFactor getWinSizeInPixels getDeltaTime "
         "setGLDefaultValues setActionManager setAlphaBlending popToRootScene loadMatrix getNotificationNode getWinSize "
         "getTextureCache isSendCleanupToScene getVisibleOrigin mainLoop setDepthTest getFrameRate getSecondsPerFrame "
         "resetMatrixStack convertToUI pushMatrix setDefaultValues init setScheduler startAnimation getOpenGLView "
         "getRunningScene setViewport stopAnimation popToSceneStackLevel resume isNextDeltaTimeZero endToLua setOpenGLView "
         "convertToGL purgeCachedData getTotalFrames runWithScene setNotificationNode drawScene getMatrix popScene "
         "loadIdentityMatrix isDisplayStats setProjection getConsole multiplyMatrix getZEye setNextDeltaTimeZero popMatrix "
         "getVisibleSize getScheduler pushScene getAnimationInterval isPaused setDisplayStats getEventDispatcher replaceScene "
         "setAnimationInterval getActionManager getInstance"},
        {"cc.Scheduler", "cc.Ref", "new setTimeScale getTimeScale scheduleScriptFunc unscheduleScriptEntry"},
        {"cc.Texture2D", "cc.Ref",
         "new getMaxT getStringForFormat initWithImage getMaxS releaseGLTexture hasPremultipliedAlpha getPixelsHigh "
         "getBitsPerPixelForFormat getName initWithString setMaxT drawInRect getContentSize setAliasTexParameters "
         "setAntiAliasTexParameters generateMipmap getDescription getPixelFormat setGLProgram getContentSizeInPixels "
         "getPixelsWide drawAtPoint getGLProgram hasMipmaps setMaxS setDefaultAlphaPixelFormat getDefaultAlphaPixelFormat "
         "setTexParameters"},
        {"cc.EventListenerCustom", "cc.EventListener", "create"},
        {"cc.Event", "cc.Ref", "getCurrentTarget getType getResult isStopped setResult stopPropagation"},
        {"cc.EventMouse", "cc.Event",
         "new getPreviousLocationInView getLocation getMouseButton getPreviousLocation getDelta setScrollData "
         "getStartLocationInView getStartLocation setMouseButton getLocationInView getScrollY getScrollX getCursorX getCursorY "
         "setCursorPosition"},
        {"cc.GLView", "cc.Ref",
         "setFrameSize getViewPortRect setContentScaleFactor getContentScaleFactor setIMEKeyboardState setScissorInPoints "
         "getViewName isOpenGLReady end getScaleY getScaleX getVisibleOrigin getFrameSize setFrameZoomFactor "
         "getFrameZoomFactor getDesignResolutionSize windowShouldClose swapBuffers setDesignResolutionSize getResolutionPolicy "
         "isRetinaDisplay setViewPortInPoints getScissorRect getRetinaFactor setViewName getVisibleRect getVisibleSize "
         "isScissorEnabled pollEvents setGLContextAttrs getGLContextAttrs getAllTouches"},
        {"cc.EventAcceleration", "cc.Event", ""},
        {"cc.EventKeyboard", "cc.Event", "new"},
        {"cc.Timer", "cc.Ref", "getInterval setupTimerWithInterval setInterval update trigger cancel"},
        {"cc.EventListenerAcceleration", "cc.EventListener", "create"},
        {"cc.Touch", "cc.Ref",
         "new getPreviousLocationInView getLocation getDelta getStartLocationInView getStartLocation getId setTouchInfo "
         "getLocationInView getPreviousLocation"},
        {"cc.EventListenerTouchAllAtOnce", "cc.EventListener", "create registerScriptHandler clone"},
        {"cc.EventListenerFocus", "cc.EventListener", ""},
        {"cc.UserDefault", "tolua_commonclass",
         "setIntegerForKey getFloatForKey getBoolForKey setDoubleForKey setFloatForKey getStringForKey setStringForKey flush "
         "getIntegerForKey getDoubleForKey setBoolForKey destroyInstance getXMLFilePath isXMLFileExist getInstance"},
        {"cc.EventFocus", "cc.Event", "new"},
        {"cc.EventTouch", "cc.Event", "new getEventCode setEventCode"},
        {"cc.EventDispatcher", "cc.Ref",
         "new pauseEventListenersForTarget addEventListenerWithSceneGraphPriority setEnabled addEventListenerWithFixedPriority "
         "removeEventListener resumeEventListenersForTarget removeEventListenersForTarget setPriority addCustomEventListener "
         "dispatchEvent removeAllEventListeners removeCustomEventListeners isEnabled removeEventListenersForType"},
        {"cc.EventCustom", "cc.Event", "new getDataString setDataString getEventName"},
        {"cc.EventListenerTouchOneByOne", "cc.EventListener",
         "isSwallowTouches setSwallowTouches create registerScriptHandler clone"},
        {"cc.TextureCache", "cc.Ref",
         "addImageAsync new addImage getTextureForKey reloadTexture removeTexture removeTextureForKey removeAllTextures "
         "removeUnusedTextures unbindImageAsync unbindAllImageAsync getDescription getCachedTextureInfo waitForQuit"},
        {"cc.FileUtils", "tolua_commonclass",
         "fullPathForFilename getStringFromFile setFilenameLookupDictionary removeFile isAbsolutePath renameFile "
         "setSearchRootPath loadFilenameLookup isPopupNotify getValueVectorFromFile getSearchPaths writeToFile "
         "getValueMapFromFile getValueMapFromData removeDirectory setSearchPaths getFileSize setSearchResolutionsOrder "
         "addSearchResolutionsOrder addSearchPath isFileExist purgeCachedEntries fullPathFromRelativeFile setWritablePath "
         "setPopupNotify isDirectoryExist getSearchResolutionsOrder createDirectory getWritablePath destroyInstance "
         "getInstance"},
        {"ScriptHandlerMgr", "tolua_commonclass", "getInstance registerScriptHandler removeObjectAllHandlers unregisterScriptHandler"},
    };
    // The checks inside are EXPECT rather than ASSERT, so a failing row does not end the loop and
    // one run reports the mismatches of all rows.
    for (const auto& entry : manifest) {
        auto [base, names] = describe(entry.type);
        EXPECT_EQ(base, entry.base) << entry.type;
        // First direction, manifest against state: each word of the row must be among the
        // registered names. The absent ones are gathered into one string, so a single failure
        // names them all; an empty row passes at once.
        std::istringstream words(entry.functions);
        std::string missing;
        for (std::string name; words >> name;)
            if (!std::binary_search(names.begin(), names.end(), name))
                missing += " " + name;
        EXPECT_EQ(missing, "") << entry.type << " lacks these functions";
        // Nothing beyond what the manifest names: a function no one asked for
        // is an extra the scripts could come to rely on.
        std::vector<std::string> wanted;
        // The first stream has been read to its end and is in a failed state, so the row is split
        // again through a fresh one.
        std::istringstream all(entry.functions);
        for (std::string name; all >> name;)
            wanted.push_back(name);
        // The row is in free order, and the binary search below needs it sorted.
        std::sort(wanted.begin(), wanted.end());
        std::string extra;
        // Second direction, state against manifest: if cc.Touch also registered a function foo,
        // extra would become " foo" and the check below would fail. Both directions test
        // membership only, so a name written twice in a row makes no difference.
        for (const std::string& name : names)
            if (!std::binary_search(wanted.begin(), wanted.end(), name))
                extra += " " + name;
        EXPECT_EQ(extra, "") << entry.type << " registers functions the manifest does not name";
        // The class table of the module is the type's class.
        std::string shortName = std::string(entry.type).substr(std::string(entry.type).find('.') + 1);
        // ScriptHandlerMgr is a global rather than a member of cc, so it is skipped. Its name has
        // no dot: find returns npos, adding 1 wraps to 0, and shortName is simply the whole name.
        // For "cc.Node" the dot is at 2 and substr(3) gives "Node".
        if (std::string(entry.type).compare(0, 3, "cc.") == 0) {
            // The nil test comes first so that a class absent from the module yields false, which
            // differs from "table", and tolua.type is not called on nil.
            EXPECT_EQ(eval("cc." + shortName + " ~= nil and tolua.type(cc." + shortName + ")"), "table") << entry.type;
        }
    }
    // The run-time type names that pushes look up.
    EXPECT_EQ(g_luaType["N2cc9Texture2DE"], "cc.Texture2D");
    // The keys are type names as the Itanium C++ ABI mangles them: N and E enclose the nested
    // name, and each part is preceded by its length, so cc::Touch is 2cc followed by 5Touch.
    // Renaming a class or its namespace changes the key, and a compiler with another mangling
    // would produce different ones.
    EXPECT_EQ(g_luaType["N2cc5TouchE"], "cc.Touch");
    EXPECT_EQ(g_luaType["N2cc26EventListenerTouchOneByOneE"], "cc.EventListenerTouchOneByOne");
    EXPECT_EQ(g_luaType["N2cc11UserDefaultE"], "cc.UserDefault");
    // This map is keyed by the bare class name, without namespace or mangling, but its value has
    // the same "cc." form as the ones above.
    EXPECT_EQ(g_typeCast["EventDispatcher"], "cc.EventDispatcher");
}
