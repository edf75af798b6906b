// The module glue and rows of cc.SimpleAudioEngine. Its Lua names are
// shorter than the facade's methods; the error texts name the methods
// ("cc.SimpleAudioEngine:playBackgroundMusic").

#include "lua/bindings/audio/LuaAudioModule.h"

#include "audio/SimpleAudioEngine.h"
#include "lua/LuaBinder.h"
#include "lua/LuaStack.h"

// Stands at global scope, before namespace cc opens, so the class is spelled with its own
// namespace; the using declaration that shortens it comes later.
CORVID_LUA_TYPE(SimpleAudio::SimpleAudioEngine, "cc.SimpleAudioEngine")

namespace cc {

using namespace lua;
using SimpleAudio::SimpleAudioEngine;

namespace {

// Builds both names by joining adjacent string literals, so the argument must be a literal and not
// a variable. With "end" it gives "cc.SimpleAudioEngine:end" and
// "lua_cc_simpleaudio_SimpleAudioEngine_end". The expansion starts at named( without a dot, which
// is why each row writes the dot before the macro.
#define CORVID_SIMPLE_AUDIO_NAMES(method) \
    named("cc.SimpleAudioEngine:" method, "lua_cc_simpleaudio_SimpleAudioEngine_" method)

// Default arguments are not part of a function's type, so a bound method pointer would always need
// the full argument list. One wrapper per argument count lets the C++ call fill in what Lua left
// out: here the facade's own default for releaseData applies, while the next wrapper passes the
// caller's value.
void stopMusic(SimpleAudioEngine* self) { self->stopBackgroundMusic(); }
void stopMusicReleasing(SimpleAudioEngine* self, bool releaseData) { self->stopBackgroundMusic(releaseData); }

// Without a loop argument the facade's declared default decides whether the music repeats; no
// value is repeated here, so a changed default reaches Lua by itself.
void playMusic(SimpleAudioEngine* self, const char* path) { self->playBackgroundMusic(path); }
void playMusicLooping(SimpleAudioEngine* self, const char* path, bool loop) { self->playBackgroundMusic(path, loop); }

// First of five wrappers, taking from one to five arguments after self. Each forwards exactly what
// it received: a call with path and loop lands in playEffect2, and pitch, pan and gain then come
// from the facade's defaults. A new trailing parameter needs one more wrapper and its entry in the
// playEffect row.
unsigned playEffect1(SimpleAudioEngine* self, const char* path) { return self->playEffect(path); }
unsigned playEffect2(SimpleAudioEngine* self, const char* path, bool loop) { return self->playEffect(path, loop); }
unsigned playEffect3(SimpleAudioEngine* self, const char* path, bool loop, float pitch)
{
    return self->playEffect(path, loop, pitch);
}
unsigned playEffect4(SimpleAudioEngine* self, const char* path, bool loop, float pitch, float pan)
{
    return self->playEffect(path, loop, pitch, pan);
}
unsigned playEffect5(SimpleAudioEngine* self, const char* path, bool loop, float pitch, float pan, float gain)
{
    return self->playEffect(path, loop, pitch, pan, gain);
}

// This and facade() take no self, so their rows bind them with S, where the wrappers with a self
// parameter use F. Lua sees this one as destroyInstance, while its error name stays "end".
void endFacade() { SimpleAudioEngine::end(); }
SimpleAudioEngine* facade() { return SimpleAudioEngine::getInstance(); }

// The first string of a row is the name scripts call, and the macro argument is the facade's
// method name; the two may differ, as in preloadMusic and preloadBackgroundMusic, so renaming one
// does not rename the other. SINGLE rows hold one callable, and DEFAULTS rows list their wrappers
// from the fewest arguments to the most.
const MethodRow kSimpleAudioRows[] = {
    row<SINGLE>("preloadMusic", M<&SimpleAudioEngine::preloadBackgroundMusic>{})
        .CORVID_SIMPLE_AUDIO_NAMES("preloadBackgroundMusic"),
    row<DEFAULTS>("stopMusic", F<stopMusic>{}, F<stopMusicReleasing>{}).CORVID_SIMPLE_AUDIO_NAMES("stopBackgroundMusic"),
    row<SINGLE>("stopAllEffects", M<&SimpleAudioEngine::stopAllEffects>{}).CORVID_SIMPLE_AUDIO_NAMES("stopAllEffects"),
    row<SINGLE>("getMusicVolume", M<&SimpleAudioEngine::getBackgroundMusicVolume>{})
        .CORVID_SIMPLE_AUDIO_NAMES("getBackgroundMusicVolume"),
    row<SINGLE>("resumeMusic", M<&SimpleAudioEngine::resumeBackgroundMusic>{})
        .CORVID_SIMPLE_AUDIO_NAMES("resumeBackgroundMusic"),
    row<SINGLE>("setMusicVolume", M<&SimpleAudioEngine::setBackgroundMusicVolume>{})
        .CORVID_SIMPLE_AUDIO_NAMES("setBackgroundMusicVolume"),
    row<SINGLE>("preloadEffect", M<&SimpleAudioEngine::preloadEffect>{}).CORVID_SIMPLE_AUDIO_NAMES("preloadEffect"),
    row<SINGLE>("isMusicPlaying", M<&SimpleAudioEngine::isBackgroundMusicPlaying>{})
        .CORVID_SIMPLE_AUDIO_NAMES("isBackgroundMusicPlaying"),
    row<SINGLE>("getEffectsVolume", M<&SimpleAudioEngine::getEffectsVolume>{}).CORVID_SIMPLE_AUDIO_NAMES("getEffectsVolume"),
    row<SINGLE>("willPlayMusic", M<&SimpleAudioEngine::willPlayBackgroundMusic>{})
        .CORVID_SIMPLE_AUDIO_NAMES("willPlayBackgroundMusic"),
    row<SINGLE>("pauseEffect", M<&SimpleAudioEngine::pauseEffect>{}).CORVID_SIMPLE_AUDIO_NAMES("pauseEffect"),
    row<DEFAULTS>("playEffect", F<playEffect1>{}, F<playEffect2>{}, F<playEffect3>{}, F<playEffect4>{}, F<playEffect5>{})
        .CORVID_SIMPLE_AUDIO_NAMES("playEffect"),
    row<SINGLE>("rewindMusic", M<&SimpleAudioEngine::rewindBackgroundMusic>{})
        .CORVID_SIMPLE_AUDIO_NAMES("rewindBackgroundMusic"),
    row<DEFAULTS>("playMusic", F<playMusic>{}, F<playMusicLooping>{}).CORVID_SIMPLE_AUDIO_NAMES("playBackgroundMusic"),
    row<SINGLE>("resumeAllEffects", M<&SimpleAudioEngine::resumeAllEffects>{}).CORVID_SIMPLE_AUDIO_NAMES("resumeAllEffects"),
    row<SINGLE>("setEffectsVolume", M<&SimpleAudioEngine::setEffectsVolume>{}).CORVID_SIMPLE_AUDIO_NAMES("setEffectsVolume"),
    row<SINGLE>("stopEffect", M<&SimpleAudioEngine::stopEffect>{}).CORVID_SIMPLE_AUDIO_NAMES("stopEffect"),
    row<SINGLE>("pauseMusic", M<&SimpleAudioEngine::pauseBackgroundMusic>{})
        .CORVID_SIMPLE_AUDIO_NAMES("pauseBackgroundMusic"),
    row<SINGLE>("pauseAllEffects", M<&SimpleAudioEngine::pauseAllEffects>{}).CORVID_SIMPLE_AUDIO_NAMES("pauseAllEffects"),
    row<SINGLE>("unloadEffect", M<&SimpleAudioEngine::unloadEffect>{}).CORVID_SIMPLE_AUDIO_NAMES("unloadEffect"),
    row<SINGLE>("resumeEffect", M<&SimpleAudioEngine::resumeEffect>{}).CORVID_SIMPLE_AUDIO_NAMES("resumeEffect"),
    row<SINGLE>("destroyInstance", S<endFacade>{}).CORVID_SIMPLE_AUDIO_NAMES("end"),
    row<SINGLE>("getInstance", S<facade>{}).CORVID_SIMPLE_AUDIO_NAMES("getInstance"),
};

#undef CORVID_SIMPLE_AUDIO_NAMES

} // namespace

// Does not look at _G itself; registerLuaSimpleAudioModule makes that check before calling here.
int registerSimpleAudioBindings(lua_State* L)
{
    registerModule(L, "cc", {declareClass<SimpleAudioEngine>("", kSimpleAudioRows).withWord("simpleaudio")});
    return 1;
}

// Returns 1 whether or not anything was registered, so the result does not tell a caller that the
// class exists.
int registerLuaSimpleAudioModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    // The value pushed for _G stays below whatever the registration does and is popped on both
    // paths, so the registration must leave the stack balanced for the pop to remove the right
    // value.
    if (lua_istable(L, -1))
        registerSimpleAudioBindings(L);
    lua_pop(L, 1);
    return 1;
}

} // namespace cc
