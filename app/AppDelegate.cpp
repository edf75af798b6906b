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
#include "linux/GLViewImpl.h"
#include "sdk/QZAdAdapterRegistry.h"
#include "sdk/QZAdManagerFactory.h"
#include "sdk/QZPay.h"
#include "sdk/QZSdk.h"
#include "sdk/QZSettings.h"
#include "ui/UIRegistry.h"

#include <cstdlib>
#include <string>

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
        log("AppDelegate: the SDK is off");
        return;
    }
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

void AppDelegate::forgetSdkStart()
{
    s_sdkStarted = false;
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
    // SDK's start when the host has not started it.
    step("create reward video controller");
    startSdk();
    createRewardVideoController();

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
    if (FileUtils::getInstance()->isFileExist(GAME_ARCHIVE))
        engine->getLuaStack()->loadChunksFromZIP(GAME_ARCHIVE);

    // 10. The entry script, in a protected call: errors reach the scripts'
    // __G__TRACKBACK__ (or the bridge's own report).
    step("run entry script");
    engine->executeString(ENTRY_SCRIPT);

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
