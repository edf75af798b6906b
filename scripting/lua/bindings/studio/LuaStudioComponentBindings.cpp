// The module `ccs`: scene components (sound, controller, render node and
// key-value attributes).

#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/studio/LuaStudioTypes.h"

#include "2d/Node.h"

#include <string>

namespace cc {
namespace studio_lua {

using namespace lua;
using ccs::ComAttribute;
using ccs::ComAudio;
using ccs::ComController;
using ccs::ComRender;

namespace {

// ---- ccs.ComAttribute ----

// The getters take an optional default (0, false or the empty text).
int attributeGetInt(ComAttribute* self, const std::string& key) { return self->getInt(key); }
// With a default given, the caller chooses what a lookup without a value yields: getInt("lives",
// 3) passes 3 on, while getInt("lives") leaves the choice to the component.
int attributeGetIntOr(ComAttribute* self, const std::string& key, int def) { return self->getInt(key, def); }
float attributeGetFloat(ComAttribute* self, const std::string& key) { return self->getFloat(key); }
float attributeGetFloatOr(ComAttribute* self, const std::string& key, float def) { return self->getFloat(key, def); }
bool attributeGetBool(ComAttribute* self, const std::string& key) { return self->getBool(key); }
// An explicit false is still a given default and takes this form, though it has the same effect as
// leaving it out.
bool attributeGetBoolOr(ComAttribute* self, const std::string& key, bool def) { return self->getBool(key, def); }
// Returned by value, so the text handed to Lua does not depend on the attribute staying unchanged.
std::string attributeGetString(ComAttribute* self, const std::string& key) { return self->getString(key); }
// The default is borrowed for the call, but the result is a string of its own, so it stays valid
// even when it is the default that comes back.
std::string attributeGetStringOr(ComAttribute* self, const std::string& key, const std::string& def)
{
    return self->getString(key, def);
}

// The getters are DEFAULTS rows because their second argument is optional; the setters have a
// single form and are bound directly.
const MethodRow kComAttributeRows[] = {
    row<DEFAULTS>("getFloat", F<attributeGetFloat>{}, F<attributeGetFloatOr>{}),
    row<DEFAULTS>("getString", F<attributeGetString>{}, F<attributeGetStringOr>{}),
    row<SINGLE>("setFloat", M<&ComAttribute::setFloat>{}),
    row<SINGLE>("setString", M<&ComAttribute::setString>{}),
    row<DEFAULTS>("getBool", F<attributeGetBool>{}, F<attributeGetBoolOr>{}),
    row<SINGLE>("setInt", M<&ComAttribute::setInt>{}),
    row<SINGLE>("parse", M<&ComAttribute::parse>{}),
    row<DEFAULTS>("getInt", F<attributeGetInt>{}, F<attributeGetIntOr>{}),
    row<SINGLE>("setBool", M<&ComAttribute::setBool>{}),
    row<SINGLE>("create", S<&ComAttribute::create>{}),
    row<SINGLE>("createInstance", S<&ComAttribute::createInstance>{}),
};

// ---- ccs.ComAudio ----

// Without a file name the component's own file and loop flag are used; a
// file name alone plays once.
void audioPlayMusic(ComAudio* self) { self->playBackgroundMusic(); }
void audioPlayMusicFile(ComAudio* self, const char* file) { self->playBackgroundMusic(file); }
// The explicit flag decides the looping here, not the one stored with setLoop.
void audioPlayMusicFileLoop(ComAudio* self, const char* file, bool loop) { self->playBackgroundMusic(file, loop); }
// Without the argument, the component's own default decides whether the music data is released;
// the form below passes the script's choice.
void audioStopMusic(ComAudio* self) { self->stopBackgroundMusic(); }
void audioStopMusicRelease(ComAudio* self, bool release) { self->stopBackgroundMusic(release); }
// The number returned identifies the playing sound and is what pauseEffect, resumeEffect and
// stopEffect take. A script that wants to control one effect has to keep it.
unsigned int audioPlayEffect(ComAudio* self) { return self->playEffect(); }
unsigned int audioPlayEffectFile(ComAudio* self, const char* file) { return self->playEffect(file); }
// File and flag both come from the script, so neither setFile nor setLoop affects this call.
unsigned int audioPlayEffectFileLoop(ComAudio* self, const char* file, bool loop)
{
    return self->playEffect(file, loop);
}
// Called on a component; it ends the process-wide audio engine.
void audioEnd(ComAudio*) { ComAudio::end(); }

// "end" is a reserved word in Lua, so audio:end() does not parse; a script reaches that row by
// index, as in audio["end"](audio). The playback rows list their forms by argument count, from
// none up to file and loop.
const MethodRow kComAudioRows[] = {
    row<SINGLE>("stopAllEffects", M<&ComAudio::stopAllEffects>{}),
    row<SINGLE>("getEffectsVolume", M<&ComAudio::getEffectsVolume>{}),
    row<SINGLE>("stopEffect", M<&ComAudio::stopEffect>{}),
    row<SINGLE>("getBackgroundMusicVolume", M<&ComAudio::getBackgroundMusicVolume>{}),
    row<SINGLE>("willPlayBackgroundMusic", M<&ComAudio::willPlayBackgroundMusic>{}),
    row<SINGLE>("setBackgroundMusicVolume", M<&ComAudio::setBackgroundMusicVolume>{}),
    row<SINGLE>("end", F<audioEnd>{}),
    row<OVERLOADED, 1>("stopBackgroundMusic", F<audioStopMusic>{}, F<audioStopMusicRelease>{}),
    row<SINGLE>("pauseBackgroundMusic", M<&ComAudio::pauseBackgroundMusic>{}),
    row<SINGLE>("isBackgroundMusicPlaying", M<&ComAudio::isBackgroundMusicPlaying>{}),
    row<SINGLE>("isLoop", M<&ComAudio::isLoop>{}),
    row<SINGLE>("resumeAllEffects", M<&ComAudio::resumeAllEffects>{}),
    row<SINGLE>("pauseAllEffects", M<&ComAudio::pauseAllEffects>{}),
    row<SINGLE>("preloadBackgroundMusic", M<&ComAudio::preloadBackgroundMusic>{}),
    row<OVERLOADED, 0>("playBackgroundMusic", F<audioPlayMusic>{}, F<audioPlayMusicFile>{},
                       F<audioPlayMusicFileLoop>{}),
    row<OVERLOADED, 0>("playEffect", F<audioPlayEffect>{}, F<audioPlayEffectFile>{}, F<audioPlayEffectFileLoop>{}),
    row<SINGLE>("preloadEffect", M<&ComAudio::preloadEffect>{}),
    row<SINGLE>("setLoop", M<&ComAudio::setLoop>{}),
    row<SINGLE>("unloadEffect", M<&ComAudio::unloadEffect>{}),
    row<SINGLE>("rewindBackgroundMusic", M<&ComAudio::rewindBackgroundMusic>{}),
    row<SINGLE>("pauseEffect", M<&ComAudio::pauseEffect>{}),
    row<SINGLE>("resumeBackgroundMusic", M<&ComAudio::resumeBackgroundMusic>{}),
    row<SINGLE>("setFile", M<&ComAudio::setFile>{}),
    row<SINGLE>("setEffectsVolume", M<&ComAudio::setEffectsVolume>{}),
    row<SINGLE>("getFile", M<&ComAudio::getFile>{}),
    row<SINGLE>("resumeEffect", M<&ComAudio::resumeEffect>{}),
    row<SINGLE>("create", S<&ComAudio::create>{}),
    row<SINGLE>("createInstance", S<&ComAudio::createInstance>{}),
};

// ---- ccs.ComController ----

const MethodRow kComControllerRows[] = {
    constructorRow<ComController>("ccs.ComController:ComController", "lua_cc_studio_ComController_constructor"),
    row<SINGLE>("create", S<&ComController::create>{}),
    row<SINGLE>("createInstance", S<&ComController::createInstance>{}),
};

// ---- ccs.ComRender ----

// nil clears the node (and, in create, makes a component without one).
void renderSetNode(ComRender* self, Opt<Node*> node) { self->setNode(node); }
// Hands out the node held by the component without a check, so the result is null when the node
// was cleared with setNode(nil).
Node* renderGetNode(ComRender* self) { return self->getNode(); }
ComRender* renderCreate() { return ComRender::create(); }
// nil may stand for the node, but it still takes its place in the call: create(nil, "hud") names a
// component that has no node.
ComRender* renderCreateWith(Opt<Node*> node, const char* name) { return ComRender::create(node, name); }

// create has a form without arguments and one with two, and none with one. setNode goes through
// its wrapper to accept nil.
const MethodRow kComRenderRows[] = {
    row<SINGLE>("setNode", F<renderSetNode>{}),
    row<SINGLE>("getNode", F<renderGetNode>{}),
    row<OVERLOADED_BARE, 0>("create", S<renderCreate>{}, S<renderCreateWith>{}),
    row<SINGLE>("createInstance", S<&ComRender::createInstance>{}),
};

} // namespace

// The four classes share cc.Component as their base, so what that class declares for Lua serves
// them as well, and the tables above hold just what is special to each kind. A new component needs
// both a row table and an entry here.
std::vector<ClassDecl> componentClasses()
{
    return {
        declareClass<ComAudio>("cc.Component", kComAudioRows),
        declareClass<ComController>("cc.Component", kComControllerRows),
        declareClass<ComRender>("cc.Component", kComRenderRows),
        declareClass<ComAttribute>("cc.Component", kComAttributeRows),
    };
}

} // namespace studio_lua
} // namespace cc
