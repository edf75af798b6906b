#include "app/AppDelegate.h"

#include "2d/Scene.h" // Director.h needs Scene complete for its scene stack
#include "app/ConfigParser.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Log.h"
#include "platform/GLView.h"
#include "platform/linux/GLViewImpl.h"

namespace cc {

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

    // 2. Store: createRewardVideoController().
    step("create reward video controller");

    // 3. Script bridge: LuaEngine::getInstance(), then
    // ScriptEngineManager::getInstance()->setScriptEngine(engine).
    step("create Lua engine");

    // 4. lua_module_register(L) on the engine's stack state: simple audio,
    // network, builder, editor, UI, extension, skeleton, 3-D, audio engine.
    step("register Lua modules");

    // 5. luaopen_lua_extensions_more(L): cjson, zlib, pack, lfs and lsqlite3
    // into package.preload.
    step("preload Lua C modules");

    // 6. Only while _G is a table: registerExtraNodeBindings,
    // luaopen_cc_extra_luabinding, register_all_cc_extension_filter,
    // register_all_cc_extension_nanovg, register_cc_extension_nanovg_manual,
    // luaopen_HelperFunc_luabinding, luaopen_cc_extra_ios_iap_luabinding;
    // then _G is popped.
    step("register script extensions");

    // 7. register_umeng_lua_functions(L), then registerAppLuaFunctions(L)
    // (onPay, getPayList, Restored, ShowAds, getVerson).
    step("register analytics functions");
    step("register app functions");

    // 8. LuaStack::setXXTEAKeyAndSign(SCRIPT_KEY, 3, SCRIPT_KEY, 3).
    step("set script key");

    // 9. LuaStack::loadChunksFromZIP(GAME_ARCHIVE).
    step("load game archive");

    // 10. LuaEngine::executeString(ENTRY_SCRIPT), in a protected call.
    step("run entry script");

    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    Director* director = Director::getInstance();

    // Analytics kit: its applicationDidEnterBackground hook.
    step("analytics background");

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

    // Analytics kit: its applicationWillEnterForeground hook.
    step("analytics foreground");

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
    // No script bridge yet: nothing to call.
    (void)name;
}

} // namespace cc
