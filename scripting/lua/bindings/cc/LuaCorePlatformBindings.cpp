// Lua classes of the device, the application, the desktop view and the frame
// caches.
//
// A view made from Lua gets a GL context of its own, which the host makes
// current while it builds the view; the context that was current before (the
// director's view's) is made current again, so that the running frame keeps
// drawing where it drew. Animations and frames handed to the caches must be
// live objects: nil is refused.

#include "lua/bindings/cc/LuaCoreGridCameraRows.h"

#include "2d/Animation.h"
#include "2d/AnimationCache.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "linux/GLViewImpl.h"
#include "renderer/Texture2D.h"

#include <EGL/egl.h>

namespace cc {
namespace lua {

namespace {

// ---- cc.Device ----

const MethodRow kDeviceRows[] = {
    row<SINGLE>("setAccelerometerEnabled", S<&Device::setAccelerometerEnabled>{}),
    row<SINGLE>("setAccelerometerInterval", S<&Device::setAccelerometerInterval>{}),
    row<SINGLE>("setKeepScreenOn", S<&Device::setKeepScreenOn>{}),
    row<SINGLE>("getDPI", S<&Device::getDPI>{}),
};

// ---- cc.Application ----

constexpr bool (Application::*applicationOpenURL)(const char*) = &Application::openURL;
// Platform is declared in ApplicationProtocol, while the pointer is one to a member of
// Application, so the row's receiver is the application class that scripts hold.
constexpr ApplicationProtocol::Platform (Application::*applicationPlatform)() = &Application::getTargetPlatform;
constexpr LanguageType (Application::*applicationLanguage)() = &Application::getCurrentLanguage;
constexpr const char* (Application::*applicationLanguageCode)() = &Application::getCurrentLanguageCode;
// The double in the pointer type settles which setAnimationInterval is bound and what the Lua
// number is converted to.
constexpr void (Application::*applicationSetInterval)(double) = &Application::setAnimationInterval;

// getInstance is the one static row. The M rows need a receiver, which a script gets by calling
// getInstance first.
const MethodRow kApplicationRows[] = {
    row<SINGLE>("getInstance", S<&Application::getInstance>{}),
    row<SINGLE>("openURL", M<applicationOpenURL>{}),
    row<SINGLE>("getTargetPlatform", M<applicationPlatform>{}),
    row<SINGLE>("getCurrentLanguage", M<applicationLanguage>{}),
    row<SINGLE>("getCurrentLanguageCode", M<applicationLanguageCode>{}),
    row<SINGLE>("setAnimationInterval", M<applicationSetInterval>{}),
};

const MethodRow (&applicationHandRows())[1]
{
    // Built on the first call and kept for the life of the program, so the reference handed to
    // withHandRows does not dangle.
    static const MethodRow rows[1] = {applicationIsIOS64bitRow()};
    return rows;
}

// ---- cc.GLViewImpl ----

// The GL context current on this thread, made current again when the
// keeper goes (no context stays no context).
class CurrentContextKeeper {
public:
    // Records all four values because eglMakeCurrent needs the display and both surfaces as well
    // as the context to restore it. The keeper must therefore exist before the view is created.
    CurrentContextKeeper()
        : _display(eglGetCurrentDisplay())
        , _draw(eglGetCurrentSurface(EGL_DRAW))
        , _read(eglGetCurrentSurface(EGL_READ))
        , _context(eglGetCurrentContext())
    {
    }
    // Has three outcomes: nothing changed and nothing is done, the recorded context is put back,
    // or, if there was none, the new one is released from the thread.
    ~CurrentContextKeeper()
    {
        // Covers a creation that never switched contexts, for instance one that failed early, and
        // spares a needless eglMakeCurrent.
        if (eglGetCurrentContext() == _context && eglGetCurrentSurface(EGL_DRAW) == _draw)
            return;
        // The surfaces go back in the order eglMakeCurrent expects, draw before read.
        if (_context != EGL_NO_CONTEXT) {
            eglMakeCurrent(_display, _draw, _read, _context);
        } else {
            // Without a current context at the start, eglGetCurrentDisplay gave EGL_NO_DISPLAY, so
            // _display is of no use here. The display to release is that of the context current
            // now.
            EGLDisplay display = eglGetCurrentDisplay();
            // eglMakeCurrent fails on EGL_NO_DISPLAY. Passing no surfaces and no context is how
            // EGL releases the current context.
            if (display != EGL_NO_DISPLAY)
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    }
    // A copy would run the destructor a second time and could switch contexts again at a moment
    // nobody expects.
    CurrentContextKeeper(const CurrentContextKeeper&) = delete;
    CurrentContextKeeper& operator=(const CurrentContextKeeper&) = delete;

private:
    // These are borrowed handles: the keeper destroys none of them, so the recorded context and
    // surfaces must outlive it.
    EGLDisplay _display;
    EGLSurface _draw;
    EGLSurface _read;
    EGLContext _context;
};

GLViewImpl* viewCreate(const std::string& name)
{
    // The keeper needs a name. An unnamed temporary would be destroyed at the semicolon, before
    // the view is built; as a local it goes after the return value has been computed.
    CurrentContextKeeper keeper;
    return GLViewImpl::create(name);
}

GLViewImpl* viewCreateWithRect2(const std::string& name, const Rect& rect)
{
    CurrentContextKeeper keeper;
    // Fills in the zoom a script left out, so createWithRect(name, rect) equals
    // createWithRect(name, rect, 1).
    return GLViewImpl::createWithRect(name, rect, 1.0f);
}

GLViewImpl* viewCreateWithRect3(const std::string& name, const Rect& rect, float zoom)
{
    CurrentContextKeeper keeper;
    return GLViewImpl::createWithRect(name, rect, zoom);
}

// Takes no rect or zoom from the script, but needs the keeper just like the windowed forms.
GLViewImpl* viewCreateWithFullScreen(const std::string& name)
{
    CurrentContextKeeper keeper;
    return GLViewImpl::createWithFullScreen(name);
}

// The rows go through the wrappers above. Binding GLViewImpl's own factories directly would leave
// the new view's context current after the call.
const MethodRow kGLViewImplRows[] = {
    row<SINGLE>("create", S<viewCreate>{}),
    row<DEFAULTS>("createWithRect", S<viewCreateWithRect2>{}, S<viewCreateWithRect3>{}),
    row<SINGLE>("createWithFullScreen", S<viewCreateWithFullScreen>{}),
};

// ---- cc.AnimationCache ----

const MethodRow kAnimationCacheRows[] = {
    constructorRow<AnimationCache>("cc.AnimationCache:AnimationCache", "lua_cc_AnimationCache_constructor"),
    row<SINGLE>("getInstance", S<&AnimationCache::getInstance>{}),
    row<SINGLE>("destroyInstance", S<&AnimationCache::destroyInstance>{}),
    row<SINGLE>("init", M<&AnimationCache::init>{}),
    row<SINGLE>("addAnimation", M<&AnimationCache::addAnimation>{}),
    row<SINGLE>("getAnimation", M<&AnimationCache::getAnimation>{}),
    row<SINGLE>("removeAnimation", M<&AnimationCache::removeAnimation>{}),
    row<SINGLE>("addAnimationsWithDictionary", M<&AnimationCache::addAnimationsWithDictionary>{}),
    row<SINGLE>("addAnimations", M<&AnimationCache::addAnimationsWithFile>{})
        .named("cc.AnimationCache:addAnimationsWithFile", "lua_cc_AnimationCache_addAnimationsWithFile"),
};

// ---- cc.SpriteFrameCache ----

constexpr void (SpriteFrameCache::*framesAdd1)(const std::string&) = &SpriteFrameCache::addSpriteFramesWithFile;
// Two strings: the frame file and the file name of its texture.
constexpr void (SpriteFrameCache::*framesAddTextureFile)(const std::string&, const std::string&) =
    &SpriteFrameCache::addSpriteFramesWithFile;
// Takes a texture object as the second argument, so only the argument's kind tells it from
// framesAddTextureFile.
constexpr void (SpriteFrameCache::*framesAddTexture)(const std::string&, Texture2D*) =
    &SpriteFrameCache::addSpriteFramesWithFile;

// addSpriteFrames("a.plist") runs framesAdd1. With two arguments the string form is tried before
// the texture form, so ("a.plist", "a.png") runs framesAddTextureFile and ("a.plist", texture)
// runs framesAddTexture. named() supplies the C++ spelling for the texts where the Lua name is
// shorter.
const MethodRow kSpriteFrameCacheRows[] = {
    row<SINGLE>("getInstance", S<&SpriteFrameCache::getInstance>{}),
    row<SINGLE>("destroyInstance", S<&SpriteFrameCache::destroyInstance>{}),
    row<SINGLE>("init", M<&SpriteFrameCache::init>{}),
    row<OVERLOADED, 2>("addSpriteFrames", M<framesAdd1>{}, M<framesAddTextureFile>{}, M<framesAddTexture>{})
        .named("cc.SpriteFrameCache:addSpriteFramesWithFile", "lua_cc_SpriteFrameCache_addSpriteFramesWithFile"),
    row<SINGLE>("addSpriteFramesWithFileContent", M<&SpriteFrameCache::addSpriteFramesWithFileContent>{}),
    row<SINGLE>("addSpriteFrame", M<&SpriteFrameCache::addSpriteFrame>{}),
    row<SINGLE>("getSpriteFrame", M<&SpriteFrameCache::getSpriteFrameByName>{})
        .named("cc.SpriteFrameCache:getSpriteFrameByName", "lua_cc_SpriteFrameCache_getSpriteFrameByName"),
    row<SINGLE>("removeSpriteFrames", M<&SpriteFrameCache::removeSpriteFrames>{}),
    row<SINGLE>("removeUnusedSpriteFrames", M<&SpriteFrameCache::removeUnusedSpriteFrames>{}),
    row<SINGLE>("removeSpriteFrameByName", M<&SpriteFrameCache::removeSpriteFrameByName>{}),
    row<SINGLE>("removeSpriteFramesFromFile", M<&SpriteFrameCache::removeSpriteFramesFromFile>{}),
    row<SINGLE>("removeSpriteFramesFromFileContent", M<&SpriteFrameCache::removeSpriteFramesFromFileContent>{}),
    row<SINGLE>("removeSpriteFramesFromTexture", M<&SpriteFrameCache::removeSpriteFramesFromTexture>{}),
};

} // namespace

// Appends five classes. Device and Application pass an empty base name and so stand alone, while
// GLViewImpl goes below cc.GLView and the two caches below cc.Ref.
void declarePlatformClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<Device>("", kDeviceRows));
    out.push_back(declareClass<Application>("", kApplicationRows).withHandRows(applicationHandRows()));
    out.push_back(declareClass<GLViewImpl>("cc.GLView", kGLViewImplRows));
    out.push_back(declareClass<AnimationCache>("cc.Ref", kAnimationCacheRows));
    out.push_back(declareClass<SpriteFrameCache>("cc.Ref", kSpriteFrameCacheRows));
}

} // namespace lua
} // namespace cc
