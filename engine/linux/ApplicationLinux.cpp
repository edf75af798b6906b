/*
 * Runs the application on Linux: run starts the main loop through DirectorCaller, and the language
 * calls read the environment. The current application, tablet flag, frame limit and fixed delta
 * are variables of this file, not members. run reads the last two once, so they must be set before
 * the loop starts.
 */
#include "platform/Application.h"

#include "base/AutoreleasePool.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "linux/DirectorCaller.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace cc {

namespace {
Application* s_sharedApplication = nullptr;
bool s_tablet = false;
unsigned int s_frameLimit = 0;
double s_fixedDelta = 0;
// Refilled by every getCurrentLanguageCode call.
char s_languageCode[3];

// The language component of the user's first preferred locale: "zh" from
// "zh_CN.UTF-8", "pt" from "pt-BR", "sv" from "sv". Empty when none is set.
std::string preferredLanguage()
{
    const char* value = nullptr;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        // A variable set to an empty string is passed over like an unset one.
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value)
        return std::string();
    std::string text(value);
    // $LANGUAGE is a colon-separated list of preferences.
    text = text.substr(0, text.find(':'));
    // For "pt_BR.UTF-8:en" the colon cut leaves "pt_BR.UTF-8" and this one "pt". Where no
    // separator is found, find gives npos and the whole text is kept.
    return text.substr(0, text.find_first_of("_-.@"));
}
} // namespace

ApplicationProtocol::~ApplicationProtocol()
{
    // The script engine goes first, so that anything autoreleased while it closes still has the
    // pools.
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

Application::Application()
{
    s_sharedApplication = this;
}

Application::~Application()
{
    // A newer Application may have taken the pointer, which must then stay.
    if (s_sharedApplication == this)
        s_sharedApplication = nullptr;
}

Application* Application::getInstance()
{
    return s_sharedApplication;
}

int Application::run()
{
    // A false answer ends the run before the loop starts; the result is 0 either way.
    if (!applicationDidFinishLaunching())
        return 0;
    DirectorCaller* caller = DirectorCaller::getInstance();
    caller->startMainLoop();
    // With zero, the default, or a negative value the caller's own delta handling is left alone.
    if (s_fixedDelta > 0)
        caller->setFixedDelta(s_fixedDelta);
    caller->run(s_frameLimit);
    return 0;
}

void Application::setAnimationInterval(double interval)
{
    DirectorCaller::getInstance()->setAnimationInterval(interval);
}

LanguageType Application::getCurrentLanguage()
{
    static const struct {
        const char* code;
        LanguageType type;
    } table[] = {
        {"zh", LanguageType::CHINESE},
        {"en", LanguageType::ENGLISH},
        {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},
        {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},
        {"ru", LanguageType::RUSSIAN},
        {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},
        {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},
        {"nb", LanguageType::NORWEGIAN},
        {"pl", LanguageType::POLISH},
    };
    std::string language = preferredLanguage();
    for (const auto& entry : table) {
        if (language == entry.code)
            return entry.type;
    }
    // "sv", "C" and an empty language all end here, although getCurrentLanguageCode returns "sv"
    // for the first.
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode()
{
    std::string language = preferredLanguage();
    // The C locale names no language.
    if (language.empty() || language == "C" || language == "POSIX")
        language = "en";
    memset(s_languageCode, 0, sizeof(s_languageCode));
    // Copies at most two characters, so the third byte stays the zero from memset and ends the
    // string.
    strncpy(s_languageCode, language.c_str(), sizeof(s_languageCode) - 1);
    return s_languageCode;
}

ApplicationProtocol::Platform Application::getTargetPlatform()
{
    return s_tablet ? Platform::TABLET : Platform::PHONE;
}

bool Application::openURL(const char* url)
{
    log("Application::openURL: no browser on this host, not opening %s", url ? url : "(null)");
    return false;
}

void Application::onScreenSizeChanged(int newWidth, int newHeight)
{
    (void)newWidth;
    (void)newHeight;
}

void Application::setTablet(bool tablet)
{
    s_tablet = tablet;
}

void Application::setFrameLimit(unsigned int frames)
{
    s_frameLimit = frames;
}

void Application::setFixedDelta(double seconds)
{
    s_fixedDelta = seconds;
}

} // namespace cc
