#include "app/AppDelegate.h"

#include "app/AdGlue.h"
#include "app/AppLuaFunctions.h"
#include "app/ConfigParser.h"
#include "app/LuaModules.h"
#include "audio/AudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/Configuration.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "extra/MobClickCpp.h"
#include "lua/LuaEngine.h"
#include "lua/LuaNodeManager.h"
#include "lua/bindings/extra/LuaExtraModule.h"
#include "physics/PhysicsWorld.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/HostPaths.h"
#include "linux/GLViewImpl.h"
#include "sdk/QZAdAdapterRegistry.h"
#include "sdk/QZAdManagerFactory.h"
#include "sdk/QZPay.h"
#include "sdk/QZSdk.h"
#include "sdk/QZSettings.h"
#include "ui/UIRegistry.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace cc {

namespace {
// A setting of the script cipher: the environment variable when set, else
// the built-in default.
std::string scriptKeySetting(const char* variable)
{
    const char* value = getenv(variable);
    return value && *value ? value : AppDelegate::SCRIPT_KEY;
}
bool s_sdkStarted = false;
bool s_sdkOn = false;

// The environment's settings for the program, over the configured ones.
void applyEnvironmentSettings()
{
    Configuration* config = Configuration::getInstance();
    const std::pair<const char*, const char*> texts[] = {
        {"CORVID_SDK_SERVER", "sdk.server"},
        {"CORVID_SDK_APP_ID", "sdk.app_id"},
        {"CORVID_APP_VERSION", "app.version"},
    };
    for (const auto& t : texts) {
        if (const char* value = getenv(t.first))
            config->setValue(t.second, Value(value));
    }
    if (const char* sdk = getenv("CORVID_SDK"))
        config->setValue("app.sdk", Value(std::string(sdk) != "off"));
}
} // namespace

void AppDelegate::startSdk()
{
    if (s_sdkStarted)
        return;
    s_sdkStarted = true;
    applyEnvironmentSettings();
    const Value& on = Configuration::getInstance()->getValue("app.sdk");
    if (on.getType() == Value::Type::BOOLEAN && !on.asBool()) {
        // The one line of the SDK when it is off: nothing else of it runs.
        log("AppDelegate: the SDK is off");
        s_sdkOn = false;
        return;
    }
    s_sdkOn = true;
    qz::installPayService();
    qz::installAdManagers();
    qz::registerAdAdapters();
    qz::QZSDKParam param;
    param.appid = qz::QZSettings::applicationId();
    param.openAd = 1;
    param.openPay = 1;
    // The shell's listener answers nothing; the SDK holds it without owning
    // it, so it lives for the process.
    static std::shared_ptr<qz::QZSDKDelegate> listener = std::make_shared<qz::QZSDKDelegate>();
    qz::QZSdk::sharedSdk()->setAppKey(param, 200, listener);
}

bool AppDelegate::sdkStarted()
{
    return s_sdkStarted;
}

bool AppDelegate::sdkOn()
{
    return s_sdkStarted && s_sdkOn;
}

void AppDelegate::forgetSdkStart()
{
    s_sdkStarted = false;
    s_sdkOn = false;
}

const char* const AppDelegate::EVENT_ENTER_BACKGROUND = "APP_ENTER_BACKGROUND_EVENT";
const char* const AppDelegate::EVENT_ENTER_FOREGROUND = "APP_ENTER_FOREGROUND_EVENT";
const char* const AppDelegate::GAME_ARCHIVE = "res/game.zip";
const char* const AppDelegate::ENTRY_SCRIPT = "require 'main'";
const char AppDelegate::SCRIPT_KEY[4] = "cvd";
const char* const AppDelegate::APPRAISAL_FUNCTION = "onAppraisal";

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    SimpleAudio::SimpleAudioEngine::end();
    experimental::AudioEngine::end();
    ConfigParser::purge();
}

void AppDelegate::step(const char* name)
{
    if (_stepObserver)
        _stepObserver(name);
}

void AppDelegate::initGLContextAttrs()
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

namespace {

// The names package.preload holds.
std::set<std::string> preloadNames(lua_State* L)
{
    std::set<std::string> names;
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                if (lua_type(L, -2) == LUA_TSTRING)
                    names.insert(lua_tostring(L, -2));
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return names;
}

// Whether package.<table>[name] holds a value.
bool packageHolds(lua_State* L, const char* table, const char* name)
{
    lua_getglobal(L, "package");
    bool held = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, table);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name);
            held = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return held;
}

// Where the game's scripts were looked for, for the launch log.
struct ScriptSource {
    bool archive = false;
    bool archiveLoaded = false;
    std::string archivePath;
    std::vector<std::string> modules; // the archive's chunks, by module name
};

// The log line of a main module that is nowhere: where it was looked for,
// and how archive entries are named (a zip of main.lua files is the natural
// first try).
void logMissingMain(const ScriptSource& source)
{
    std::string bundle = HostPaths::bundleDirectory();
    std::string where;
    if (source.archive) {
        where = "the archive " + source.archivePath + " holds " + std::to_string(source.modules.size()) +
                (source.modules.size() == 1 ? " module" : " modules");
        for (size_t i = 0; i < source.modules.size() && i < 8; ++i)
            where += (i == 0 ? " (" : ", ") + source.modules[i];
        if (source.modules.size() > 8)
            where += ", ...";
        where += source.modules.empty() ? "" : ")";
        where += " and none is main, and ";
    }
    where += "the bundle folder " + bundle + " has no main.lua";
    if (!source.archive)
        where += " and no " + std::string(AppDelegate::GAME_ARCHIVE);
    log("corvid: cannot find the main module: %s. Archive entries are named by module (main, scenes.play), "
        "not by file (main.lua): pack the folder that holds main.lua with corvid_pack",
        where.c_str());
}

} // namespace

bool AppDelegate::applicationDidFinishLaunching()
{
    Director* director = Director::getInstance();

    // 1. A GL view from the runtime configuration, only when the host has
    // not set one (the program always has).
    step("create GL view");
    if (!director->getOpenGLView()) {
        ConfigParser* config = ConfigParser::getInstance();
        Size size = config->getInitViewSize();
        GLViewImpl* glView = GLViewImpl::createWithRect(config->getInitViewName(), Rect(0, 0, size.width, size.height), 1.0f);
        if (glView) {
            director->setOpenGLView(glView);
            director->startAnimation();
        } else {
            log("AppDelegate: cannot create a %g x %g GL view", double(size.width), double(size.height));
        }
    }

    // 2. The rewarded-video holder (it asks the SDK for a video), after the
    // SDK's start when the host has not started it. With the SDK off the
    // holder is made without asking: no video ever loads, and the SDK says
    // nothing more than that it is off.
    step("create reward video controller");
    startSdk();
    createRewardVideoController(sdkOn());

    // Scenes made with a physics world need the physics hooks installed.
    registerPhysics();
    // The UI widgets' class names, for the editor readers.
    cc::ui::registerWidgetTypes();

    // 3. The Lua engine (its stack builds the Lua API), made the script
    // engine of the process.
    step("create Lua engine");
    addLuaBindingModules();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();

    // 4. The optional modules (audio, network, builder, editor, UI,
    // extension, skeleton, 3-D, audio engine) that those parts add.
    step("register Lua modules");
    lua_module_register(L);

    // 5. cjson, zlib, pack, lfs and lsqlite3 into package.preload.
    step("preload Lua C modules");
    registerPreloadedModules(L);

    // 6. Only while _G is a table: the node touch bindings, then the script
    // extensions.
    step("register script extensions");
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        registerExtraNodeBindings(L);
        registerExtraBindings(L);
        registerFilterBindings(L);
        registerVectorDrawingBindings(L);
        // Adds to the class table the previous call made.
        registerVectorDrawingManualBindings(L);
        registerHelperFuncBindings(L);
        registerStoreBindings(L);
    }
    lua_pop(L, 1);

    // 7. register_umeng_lua_functions(L), then registerAppLuaFunctions(L)
    // (onPay, getPayList, Restored, ShowAds, getVerson).
    step("register analytics functions");
    register_umeng_lua_functions(L);
    step("register app functions");
    registerAppLuaFunctions(L);

    // 8. The script key and signature (settings; never logged).
    step("set script key");
    std::string key = scriptKeySetting("CORVID_SCRIPT_KEY");
    std::string sign = scriptKeySetting("CORVID_SCRIPT_SIGN");
    engine->getLuaStack()->setXXTEAKeyAndSign(key.data(), int(key.size()), sign.data(), int(sign.size()));

    // 9. Every chunk of the archive into package.preload.
    step("load game archive");
    // A bundle without an archive is a game of loose scripts (main.lua).
    // The launch log says which it is.
    ScriptSource source;
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist(GAME_ARCHIVE)) {
        source.archive = true;
        source.archivePath = files->fullPathForFilename(GAME_ARCHIVE);
        std::set<std::string> before = preloadNames(L);
        source.archiveLoaded = engine->getLuaStack()->loadChunksFromZIP(GAME_ARCHIVE);
        for (const std::string& name : preloadNames(L))
            if (!before.count(name))
                source.modules.push_back(name);
        if (source.archiveLoaded)
            log("corvid: scripts from the archive %s (%zu %s)", source.archivePath.c_str(), source.modules.size(),
                source.modules.size() == 1 ? "chunk" : "chunks");
        else if (engine->getLuaStack()->lastArchiveFailure() == LuaStack::ArchiveFailure::NOT_DECIPHERED)
            // Where the two are set, never their values.
            log("corvid: scripts from the archive %s, which could not be deciphered with the key and signature this "
                "game sets: the runtime takes them from CORVID_SCRIPT_KEY and CORVID_SCRIPT_SIGN in the environment "
                "(the built-in ones when unset), the packer from its --key and --sign; run the game with the two it "
                "was packed with",
                source.archivePath.c_str());
        else if (engine->getLuaStack()->lastArchiveFailure() == LuaStack::ArchiveFailure::UNSUPPORTED_METHOD)
            log("corvid: scripts from the archive %s, which cannot be loaded: its %s; corvid_pack packs with "
                "deflate",
                source.archivePath.c_str(), engine->getLuaStack()->lastArchiveDamage().c_str());
        else if (engine->getLuaStack()->lastArchiveFailure() == LuaStack::ArchiveFailure::EMPTY)
            log("corvid: scripts from the archive %s, which is empty (0 bytes): pack the game again with "
                "corvid_pack, or remove the file to run the loose scripts beside it",
                source.archivePath.c_str());
        else if (engine->getLuaStack()->lastArchiveFailure() == LuaStack::ArchiveFailure::DAMAGED)
            log("corvid: scripts from the archive %s, which is damaged: %s; pack it again, or copy it again from "
                "where it was packed",
                source.archivePath.c_str(), engine->getLuaStack()->lastArchiveDamage().c_str());
        else
            log("corvid: scripts from the archive %s, which could not be loaded", source.archivePath.c_str());
    } else {
        log("corvid: scripts from the folder %s (no %s there)", HostPaths::bundleDirectory().c_str(), GAME_ARCHIVE);
    }

    // 10. The entry script, in a protected call: errors reach the scripts'
    // __G__TRACKBACK__ (or the bridge's own report).
    step("run entry script");
    // An archive that could not be loaded is the game all the same: its
    // failure has been said, and looking for main elsewhere would only add
    // a second, unrelated diagnosis.
    _scriptArchiveFailed = source.archive && !source.archiveLoaded;
    if (_scriptArchiveFailed)
        return true;
    engine->executeString(ENTRY_SCRIPT);
    // Not loaded, not in the archive and no file: main was nowhere (a main
    // that exists but fails has its own error logged).
    if (!packageHolds(L, "loaded", "main") && !packageHolds(L, "preload", "main") && !files->isFileExist("main.lua") &&
        !files->isFileExist("main.luac"))
        logMissingMain(source);

    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    Director* director = Director::getInstance();

    step("analytics background");
    umeng::MobClickCpp::applicationDidEnterBackground();

    step("stop animation");
    director->stopAnimation();
    step("pause director");
    director->pause();

    step("set background flag");
    _isInBackground = true;

    step("pause audio");
    SimpleAudio::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
    SimpleAudio::SimpleAudioEngine::getInstance()->pauseAllEffects();

    step("dispatch background event");
    director->getEventDispatcher()->dispatchCustomEvent(EVENT_ENTER_BACKGROUND);
}

void AppDelegate::applicationWillEnterForeground()
{
    Director* director = Director::getInstance();

    step("resume director");
    director->resume();
    step("start animation");
    director->startAnimation();

    step("analytics foreground");
    umeng::MobClickCpp::applicationWillEnterForeground();

    step("resume audio");
    SimpleAudio::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
    SimpleAudio::SimpleAudioEngine::getInstance()->resumeAllEffects();

    step("dispatch foreground event");
    director->getEventDispatcher()->dispatchCustomEvent(EVENT_ENTER_FOREGROUND);

    // Once per return from the background, never at launch.
    if (_isInBackground) {
        _isInBackground = false;
        step("call onAppraisal");
        callScriptGlobal(APPRAISAL_FUNCTION);
    }
}

void AppDelegate::callScriptGlobal(const char* name)
{
    // Protected: executeGlobalFunction skips a global that is no function
    // and reports an error through the bridge.
    if (LuaEngine* engine = LuaEngine::peekInstance())
        engine->executeGlobalFunction(name);
}

} // namespace cc
