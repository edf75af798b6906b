// cc.Director, cc.GLView, cc.Scheduler, cc.Timer, cc.Texture2D
// and cc.Console: one row per Lua method.

#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/actions/ActionManager.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "director/Console.h"
#include "director/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <typeinfo>

namespace cc {
namespace lua {

// The GL context attributes as {red, green, blue, alpha, depth, stencil}.
template <>
struct Push<GLContextAttrs> {
    // A specialisation has to be declared before the first use that would instantiate the general
    // Push, so this one stands ahead of the row tables; the getGLContextAttrs row below returns
    // its struct through it. Each call leaves one new value on the Lua stack, the finished table,
    // and needs two free slots while it runs.
    static void push(lua_State* L, const GLContextAttrs& a)
    {
        // The 0 and 6 are size hints for the array and hash parts: there are six named fields and
        // no numbered ones. A seventh field would still work, but the table might then have to
        // grow while being filled.
        lua_createtable(L, 0, 6);
        // These strings are the keys a script reads, so renaming one breaks scripts that use it
        // without any compile error. The values come from the matching Bits members, for example
        // redBits under "red".
        const std::pair<const char*, int> fields[] = {{"red", a.redBits},     {"green", a.greenBits}, {"blue", a.blueBits},
                                                      {"alpha", a.alphaBits}, {"depth", a.depthBits}, {"stencil", a.stencilBits}};
        for (const auto& f : fields) {
            // Pushing the value moves the table from index -1 to index -2, which is why the next
            // call addresses it there.
            lua_pushnumber(L, f.second);
            // Setting the field also pops the number, so the table is back on top for the next
            // pass and is the only thing left after the last one. With depthBits at 24, the fifth
            // pass stores 24 under "depth".
            lua_setfield(L, -2, f.first);
        }
    }
};

namespace {

// ---- cc.Director ----

// Director rows take a director: many of its functions come from the bases
// it shares with the layers below, which have no Lua type.
template <auto Fn>
using DM = M<Fn, Director>;

// Takes no director argument, so its row uses S, while the wrappers here that take self are bound
// with F.
Director* directorGetInstance() { return Director::getInstance(); }
// init usually runs the director's set-up again; the live director is set up once, so a
// script asking again gets true without its objects being replaced under the running game.
bool directorInit(Director* self) { return self->getScheduler() ? true : self->init(); }
// The word end is reserved in Lua, so director:end() would not parse in a script. The row
// therefore offers this wrapper as endToLua, while the two names handed to named() keep end.
void directorEnd(Director* self) { self->end(); }
// Opt lets a script pass nil in place of a node, in which case the engine's setter receives a null
// pointer.
void directorSetNotificationNode(Director* self, Opt<Node*> node) { self->setNotificationNode(node); }

// In C++ a pointer written &Director::name has the type of the class that declares the member,
// which may be a base; DM states Director explicitly for that reason. The pointer is also an auto
// template argument, so it compiles only while the member has a single overload. A member that
// gains a second one needs a typed pointer or a small wrapper, as the texture functions further
// down have.
const MethodRow directorRows[] = {
        row<SINGLE>("pause", DM<&Director::pause>{}),
        row<SINGLE>("setEventDispatcher", DM<&Director::setEventDispatcher>{}),
        row<SINGLE>("setContentScaleFactor", DM<&Director::setContentScaleFactor>{}),
        row<SINGLE>("getContentScaleFactor", DM<&Director::getContentScaleFactor>{}),
        row<SINGLE>("getWinSizeInPixels", DM<&Director::getWinSizeInPixels>{}),
        row<SINGLE>("getDeltaTime", DM<&Director::getDeltaTime>{}),
        row<SINGLE>("setGLDefaultValues", DM<&Director::setGLDefaultValues>{}),
        row<SINGLE>("setActionManager", DM<&Director::setActionManager>{}),
        row<SINGLE>("setAlphaBlending", DM<&Director::setAlphaBlending>{}),
        row<SINGLE>("popToRootScene", DM<&Director::popToRootScene>{}),
        row<SINGLE>("loadMatrix", DM<&Director::loadMatrix>{}),
        row<SINGLE>("getNotificationNode", DM<&Director::getNotificationNode>{}),
        row<SINGLE>("getWinSize", DM<&Director::getWinSize>{}),
        row<SINGLE>("getTextureCache", DM<&Director::getTextureCache>{}),
        row<SINGLE>("isSendCleanupToScene", DM<&Director::isSendCleanupToScene>{}),
        row<SINGLE>("getVisibleOrigin", DM<&Director::getVisibleOrigin>{}),
        row<SINGLE>("mainLoop", DM<&Director::mainLoop>{}),
        row<SINGLE>("setDepthTest", DM<&Director::setDepthTest>{}),
        row<SINGLE>("getFrameRate", DM<&Director::getFrameRate>{}),
        row<SINGLE>("getSecondsPerFrame", DM<&Director::getSecondsPerFrame>{}),
        row<SINGLE>("resetMatrixStack", DM<&Director::resetMatrixStack>{}),
        row<SINGLE>("convertToUI", DM<&Director::convertToUI>{}),
        row<SINGLE>("pushMatrix", DM<&Director::pushMatrix>{}),
        row<SINGLE>("setDefaultValues", DM<&Director::setDefaultValues>{}),
        row<SINGLE>("init", F<directorInit>{}),
        row<SINGLE>("setScheduler", DM<&Director::setScheduler>{}),
        row<SINGLE>("startAnimation", DM<&Director::startAnimation>{}),
        row<SINGLE>("getOpenGLView", DM<&Director::getOpenGLView>{}),
        row<SINGLE>("getRunningScene", DM<&Director::getRunningScene>{}),
        row<SINGLE>("setViewport", DM<&Director::setViewport>{}),
        row<SINGLE>("stopAnimation", DM<&Director::stopAnimation>{}),
        row<SINGLE>("popToSceneStackLevel", DM<&Director::popToSceneStackLevel>{}),
        row<SINGLE>("resume", DM<&Director::resume>{}),
        row<SINGLE>("isNextDeltaTimeZero", DM<&Director::isNextDeltaTimeZero>{}),
        named(row<SINGLE>("endToLua", F<directorEnd>{}), "cc.Director:end", "lua_cc_Director_end"),
        row<SINGLE>("setOpenGLView", DM<&Director::setOpenGLView>{}),
        row<SINGLE>("convertToGL", DM<&Director::convertToGL>{}),
        row<SINGLE>("purgeCachedData", DM<&Director::purgeCachedData>{}),
        row<SINGLE>("getTotalFrames", DM<&Director::getTotalFrames>{}),
        row<SINGLE>("runWithScene", DM<&Director::runWithScene>{}),
        row<SINGLE>("setNotificationNode", F<directorSetNotificationNode>{}),
        row<SINGLE>("drawScene", DM<&Director::drawScene>{}),
        row<SINGLE>("getMatrix", DM<&Director::getMatrix>{}),
        row<SINGLE>("popScene", DM<&Director::popScene>{}),
        row<SINGLE>("loadIdentityMatrix", DM<&Director::loadIdentityMatrix>{}),
        row<SINGLE>("isDisplayStats", DM<&Director::isDisplayStats>{}),
        row<SINGLE>("setProjection", DM<&Director::setProjection>{}),
        row<SINGLE>("getConsole", DM<&Director::getConsole>{}),
        row<SINGLE>("multiplyMatrix", DM<&Director::multiplyMatrix>{}),
        row<SINGLE>("getZEye", DM<&Director::getZEye>{}),
        row<SINGLE>("setNextDeltaTimeZero", DM<&Director::setNextDeltaTimeZero>{}),
        row<SINGLE>("popMatrix", DM<&Director::popMatrix>{}),
        row<SINGLE>("getVisibleSize", DM<&Director::getVisibleSize>{}),
        row<SINGLE>("getScheduler", DM<&Director::getScheduler>{}),
        row<SINGLE>("pushScene", DM<&Director::pushScene>{}),
        row<SINGLE>("getAnimationInterval", DM<&Director::getAnimationInterval>{}),
        row<SINGLE>("isPaused", DM<&Director::isPaused>{}),
        row<SINGLE>("setDisplayStats", DM<&Director::setDisplayStats>{}),
        row<SINGLE>("getEventDispatcher", DM<&Director::getEventDispatcher>{}),
        row<SINGLE>("replaceScene", DM<&Director::replaceScene>{}),
        row<SINGLE>("setAnimationInterval", DM<&Director::setAnimationInterval>{}),
        row<SINGLE>("getActionManager", DM<&Director::getActionManager>{}),
        row<SINGLE>("getInstance", S<directorGetInstance>{}),
};

// ---- cc.GLView ----

void glviewSetGLContextAttrs(NoForm) {}
// The bool return type converts the view's answer before the binding sees it, so the type handed
// on to Lua is settled here.
bool glviewIsScissorEnabled(GLView* self) { return self->isScissorEnabled(); }

// Two rows behave in ways the names do not show. The function behind setGLContextAttrs has an
// empty body, so it never changes the attributes that getGLContextAttrs reports. And end is a
// reserved word in Lua, so a script has to write view["end"](view), because view:end() does not
// parse.
const MethodRow glviewRows[] = {
        row<SINGLE>("setFrameSize", M<&GLView::setFrameSize>{}),
        row<SINGLE>("getViewPortRect", M<&GLView::getViewPortRect>{}),
        row<SINGLE>("setContentScaleFactor", M<&GLView::setContentScaleFactor>{}),
        row<SINGLE>("getContentScaleFactor", M<&GLView::getContentScaleFactor>{}),
        row<SINGLE>("setIMEKeyboardState", M<&GLView::setIMEKeyboardState>{}),
        row<SINGLE>("setScissorInPoints", M<&GLView::setScissorInPoints>{}),
        row<SINGLE>("getViewName", M<&GLView::getViewName>{}),
        row<SINGLE>("isOpenGLReady", M<&GLView::isOpenGLReady>{}),
        row<SINGLE>("end", M<&GLView::end>{}),
        row<SINGLE>("getScaleY", M<&GLView::getScaleY>{}),
        row<SINGLE>("getScaleX", M<&GLView::getScaleX>{}),
        row<SINGLE>("getVisibleOrigin", M<&GLView::getVisibleOrigin>{}),
        row<SINGLE>("getFrameSize", M<&GLView::getFrameSize>{}),
        row<SINGLE>("setFrameZoomFactor", M<&GLView::setFrameZoomFactor>{}),
        row<SINGLE>("getFrameZoomFactor", M<&GLView::getFrameZoomFactor>{}),
        row<SINGLE>("getDesignResolutionSize", M<&GLView::getDesignResolutionSize>{}),
        row<SINGLE>("windowShouldClose", M<&GLView::windowShouldClose>{}),
        row<SINGLE>("swapBuffers", M<&GLView::swapBuffers>{}),
        row<SINGLE>("setDesignResolutionSize", M<&GLView::setDesignResolutionSize>{}),
        row<SINGLE>("getResolutionPolicy", M<&GLView::getResolutionPolicy>{}),
        row<SINGLE>("isRetinaDisplay", M<&GLView::isRetinaDisplay>{}),
        row<SINGLE>("setViewPortInPoints", M<&GLView::setViewPortInPoints>{}),
        row<SINGLE>("getScissorRect", M<&GLView::getScissorRect>{}),
        row<SINGLE>("getRetinaFactor", M<&GLView::getRetinaFactor>{}),
        row<SINGLE>("setViewName", M<&GLView::setViewName>{}),
        row<SINGLE>("getVisibleRect", M<&GLView::getVisibleRect>{}),
        row<SINGLE>("getVisibleSize", M<&GLView::getVisibleSize>{}),
        row<SINGLE>("isScissorEnabled", F<glviewIsScissorEnabled>{}),
        row<SINGLE>("pollEvents", M<&GLView::pollEvents>{}),
        row<SINGLE>("setGLContextAttrs", S<glviewSetGLContextAttrs>{}),
        row<SINGLE>("getGLContextAttrs", S<&GLView::getGLContextAttrs>{}),
};

// ---- cc.Scheduler, cc.Timer ----


const MethodRow schedulerRows[] = {
        constructorRow<Scheduler>("cc.Scheduler:Scheduler", "lua_cc_Scheduler_constructor"),
        row<SINGLE>("setTimeScale", M<&Scheduler::setTimeScale>{}),
        row<SINGLE>("getTimeScale", M<&Scheduler::getTimeScale>{}),
        // Script functions on the scheduler (first bindings; the script
        // timer additions may replace them).
};

// Unlike the scheduler's table, this one has no constructor row and no static row: every entry
// works on a timer that already exists.
const MethodRow timerRows[] = {
        row<SINGLE>("getInterval", M<&Timer::getInterval>{}),
        row<SINGLE>("setupTimerWithInterval", M<&Timer::setupTimerWithInterval>{}),
        row<SINGLE>("setInterval", M<&Timer::setInterval>{}),
        row<SINGLE>("update", M<&Timer::update>{}),
        row<SINGLE>("trigger", M<&Timer::trigger>{}),
        row<SINGLE>("cancel", M<&Timer::cancel>{}),
};

// ---- cc.Console ----

void consoleLog(Console* self, const char* text) { self->log(text); }

// Only part of what scripts get on a console: declareDirectorClasses joins three more rows from
// kConsoleHandRows, so look there too before adding a name.
const MethodRow consoleRows[] = {
        row<SINGLE>("stop", M<&Console::stop>{}),
        row<SINGLE>("listenOnTCP", M<&Console::listenOnTCP>{}),
        row<SINGLE>("listenOnFileDescriptor", M<&Console::listenOnFileDescriptor>{}),
        row<SINGLE>("log", F<consoleLog>{}),
};

// ---- cc.Texture2D ----

using PixelFormat = Texture2D::PixelFormat;
// The declared type picks one overload of initWithImage, which a bare &Texture2D::initWithImage
// could not do as a template argument. It must stay constexpr, since M takes the pointer at
// compile time.
constexpr bool (Texture2D::*textureInitWithImage2)(Image*, PixelFormat) = &Texture2D::initWithImage;
// The two forms share a name and differ only in the parameter, so each needs its own typed
// pointer. This one is given no format and can only answer from the texture itself.
constexpr unsigned int (Texture2D::*textureBitsPerPixel0)() const = &Texture2D::getBitsPerPixelForFormat;
// Answers for the format the script passes in, whatever format the texture holds.
constexpr unsigned int (Texture2D::*textureBitsPerPixel1)(PixelFormat) const = &Texture2D::getBitsPerPixelForFormat;
// The one-argument form uploads in the default alpha pixel format.
bool textureInitWithImage1(Texture2D* self, Image* image) { return self->initWithImage(image); }
// The shortest initWithString form, with two arguments after the texture; font and layout settings
// all travel in the definition, so none of the defaults used by the forms below apply.
bool textureInitWithDefinition(Texture2D* self, const std::string& text, const FontDefinition& definition)
{
    // A Lua string may hold zero bytes, but c_str() marks its end by the first one, so a text of
    // "ab", a zero byte and "cd" is drawn as "ab". The same holds for the four forms below.
    return self->initWithString(text.c_str(), definition);
}
// Lua numbers arrive as double and the engine takes a float, so the size is narrowed: 24 stays
// exact, while 12.1 becomes the nearest float.
bool textureInitWithString3(Texture2D* self, const std::string& text, const std::string& font, double size)
{
    // Everything the script left out is spelled out here: dimensions of 0 by 0, centred, at the
    // top. The longer forms fill in the same alignments, so changing a default means changing it
    // in each of them and in textureH and textureV.
    return self->initWithString(text.c_str(), font, float(size), Size(0, 0), TextHAlignment::CENTER, TextVAlignment::TOP);
}
// Adds the dimensions to the form above; only the two alignments are still filled in.
bool textureInitWithString4(Texture2D* self, const std::string& text, const std::string& font, double size, const Size& dimensions)
{
    return self->initWithString(text.c_str(), font, float(size), dimensions, TextHAlignment::CENTER, TextVAlignment::TOP);
}
// An alignment outside the three is usually passed on as it stands; the text layout would read past its table, so the defaults (centre, top) stand in.
TextHAlignment textureH(TextHAlignment h) { return int(h) >= 0 && int(h) <= 2 ? h : TextHAlignment::CENTER; }
// Values 0 to 2 pass unchanged, while -1 or 3 becomes TOP. That is the value the shorter forms
// use, so a bad vertical alignment gives the same result as leaving it out.
TextVAlignment textureV(TextVAlignment v) { return int(v) >= 0 && int(v) <= 2 ? v : TextVAlignment::TOP; }
bool textureInitWithString5(Texture2D* self, const std::string& text, const std::string& font, double size, const Size& dimensions,
                            TextHAlignment h)
{
    // Only the horizontal value comes from the script and needs the range check. With h at 7,
    // textureH gives CENTER and the call equals the four-argument form.
    return self->initWithString(text.c_str(), font, float(size), dimensions, textureH(h), TextVAlignment::TOP);
}
bool textureInitWithString6(Texture2D* self, const std::string& text, const std::string& font, double size, const Size& dimensions,
                            TextHAlignment h, TextVAlignment v)
{
    // The two alignments are checked separately, so one bad value does not discard the other: h at
    // 2 with v at 9 keeps the 2 and uses TOP.
    return self->initWithString(text.c_str(), font, float(size), dimensions, textureH(h), textureV(v));
}

// The five initWithString forms take 2, 3, 4, 5 and 6 arguments after the texture, so no two share
// a count; a new form with one of these counts would differ by argument types alone. The default
// alpha pixel format is static and belongs to no single texture, so setting it from one script
// affects later one-argument initWithImage calls on other textures as well.
const MethodRow textureRows[] = {
        constructorRow<Texture2D>("cc.Texture2D:Texture2D", "lua_cc_Texture2D_constructor"),
        row<SINGLE>("getMaxT", M<&Texture2D::getMaxT>{}),
        row<SINGLE>("getStringForFormat", M<&Texture2D::getStringForFormat>{}),
        row<OVERLOADED, 1>("initWithImage", F<textureInitWithImage1>{}, M<textureInitWithImage2>{}),
        row<SINGLE>("getMaxS", M<&Texture2D::getMaxS>{}),
        row<SINGLE>("releaseGLTexture", M<&Texture2D::releaseGLTexture>{}),
        row<SINGLE>("hasPremultipliedAlpha", M<&Texture2D::hasPremultipliedAlpha>{}),
        row<SINGLE>("getPixelsHigh", M<&Texture2D::getPixelsHigh>{}),
        row<OVERLOADED, 0>("getBitsPerPixelForFormat", M<textureBitsPerPixel0>{}, M<textureBitsPerPixel1>{}),
        row<SINGLE>("getName", M<&Texture2D::getName>{}),
        row<OVERLOADED, 3>("initWithString", F<textureInitWithDefinition>{}, F<textureInitWithString3>{}, F<textureInitWithString4>{}, F<textureInitWithString5>{},
                           F<textureInitWithString6>{}),
        row<SINGLE>("setMaxT", M<&Texture2D::setMaxT>{}),
        row<SINGLE>("drawInRect", M<&Texture2D::drawInRect>{}),
        row<SINGLE>("getContentSize", M<&Texture2D::getContentSize>{}),
        row<SINGLE>("setAliasTexParameters", M<&Texture2D::setAliasTexParameters>{}),
        row<SINGLE>("setAntiAliasTexParameters", M<&Texture2D::setAntiAliasTexParameters>{}),
        row<SINGLE>("generateMipmap", M<&Texture2D::generateMipmap>{}),
        row<SINGLE>("getDescription", M<&Texture2D::getDescription>{}),
        row<SINGLE>("getPixelFormat", M<&Texture2D::getPixelFormat>{}),
        row<SINGLE>("setGLProgram", M<&Texture2D::setGLProgram>{}),
        row<SINGLE>("getContentSizeInPixels", M<&Texture2D::getContentSizeInPixels>{}),
        row<SINGLE>("getPixelsWide", M<&Texture2D::getPixelsWide>{}),
        row<SINGLE>("drawAtPoint", M<&Texture2D::drawAtPoint>{}),
        row<SINGLE>("getGLProgram", M<&Texture2D::getGLProgram>{}),
        row<SINGLE>("hasMipmaps", M<&Texture2D::hasMipmaps>{}),
        row<SINGLE>("setMaxS", M<&Texture2D::setMaxS>{}),
        row<SINGLE>("setDefaultAlphaPixelFormat", S<&Texture2D::setDefaultAlphaPixelFormat>{}),
        row<SINGLE>("getDefaultAlphaPixelFormat", S<&Texture2D::getDefaultAlphaPixelFormat>{}),
};

} // namespace

// Appends to the list and leaves earlier entries alone, so the family functions can fill one
// vector in turn. It reads hand-written rows defined in other files, and C++ does not fix the
// order in which files initialise their globals, so it must not be called from a static
// initialiser. Base classes are given as strings: a misspelt "cc.Ref" would still compile.
void declareDirectorClasses(std::vector<ClassDecl>& out)
{
    // The director's native bases have no Lua type to inherit from, so a base member that scripts
    // need must be listed in directorRows itself.
    out.push_back(declareClass<Director>("", directorRows));
    // The bound of a hand-row array is part of its type, so adding a row to one means changing the
    // number in LuaCoreClassRows.h along with the definition.
    out.push_back(declareClass<GLView>("cc.Ref", glviewRows).withHandRows(kGLViewHandRows));
    // The table above holds the constructor and the time scale; the other two scheduler rows come
    // from kSchedulerHandRows.
    out.push_back(declareClass<Scheduler>("cc.Ref", schedulerRows).withHandRows(kSchedulerHandRows));
    out.push_back(declareClass<Timer>("cc.Ref", timerRows));
    out.push_back(declareClass<Console>("cc.Ref", consoleRows).withHandRows(kConsoleHandRows));
    out.push_back(declareClass<Texture2D>("cc.Ref", textureRows).withHandRows(kTexture2DHandRows));
    // The cache's generated rows come with its own family; the director's
    // cache reaches Lua under its own type.
}

} // namespace lua
} // namespace cc
