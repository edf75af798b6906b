// The module glue and rows of ccexp.AudioProfile and ccexp.AudioEngine.
// Profiles made by `new` belong to Lua; those the engine hands out are its
// own and read as destroyed once the engine ends. A finish callback holds
// its Lua function until the audio it watches is gone (finished, stopped,
// uncached, ended) or the callback is replaced.

#include "lua/bindings/audio/LuaAudioModule.h"

#include "audio/AudioEngine.h"
#include "lua/LuaBinder.h"
#include "lua/LuaStack.h"

CORVID_LUA_TYPE(cc::experimental::AudioProfile, "ccexp.AudioProfile")
CORVID_LUA_TYPE(cc::experimental::AudioEngine, "ccexp.AudioEngine")

namespace cc {

using namespace lua;
using experimental::AudioEngine;
using experimental::AudioProfile;

namespace {

int play2d1(const std::string& path) { return AudioEngine::play2d(path); }
int play2d2(const std::string& path, bool loop) { return AudioEngine::play2d(path, loop); }
int play2d3(const std::string& path, bool loop, float volume) { return AudioEngine::play2d(path, loop, volume); }
int play2d4(const std::string& path, bool loop, float volume, Opt<AudioProfile*> profile)
{
    return AudioEngine::play2d(path, loop, volume, profile);
}

AudioProfile* profileNamed(const std::string& name) { return AudioEngine::getProfile(name); }
int maxAudioInstance() { return AudioEngine::getMaxAudioInstance(); }

// The callback calls the function with (audio id, file path); the engine
// drops it, and with it the function, once the audio is gone.
void setFinishCallback(int audioID, ScriptFunction handler)
{
    AudioEngine::setFinishCallback(audioID, [handler = std::move(handler)](int id, const std::string& path) {
        handler(id, path);
    });
}

const MethodRow kAudioProfileRows[] = {
    row<SINGLE>("new", New<AudioProfile>{}).named("ccexp.AudioProfile:AudioProfile", "lua_cc_audioengine_AudioProfile_constructor"),
};

const VarRow kAudioProfileVars[] = {
    quietVar<&AudioProfile::name>("name"),
    quietVar<&AudioProfile::maxInstances>("maxInstances"),
    quietVar<&AudioProfile::minDelay>("minDelay"),
};

const MethodRow kAudioEngineRows[] = {
    row<SINGLE>("lazyInit", S<&AudioEngine::lazyInit>{}),
    row<SINGLE>("setCurrentTime", S<&AudioEngine::setCurrentTime>{}),
    row<SINGLE>("getVolume", S<&AudioEngine::getVolume>{}),
    row<SINGLE>("uncache", S<&AudioEngine::uncache>{}),
    row<SINGLE>("resumeAll", S<&AudioEngine::resumeAll>{}),
    row<SINGLE>("stopAll", S<&AudioEngine::stopAll>{}),
    row<SINGLE>("pause", S<&AudioEngine::pause>{}),
    row<SINGLE>("end", S<&AudioEngine::end>{}),
    row<SINGLE>("getMaxAudioInstance", S<maxAudioInstance>{}),
    row<SINGLE>("getCurrentTime", S<&AudioEngine::getCurrentTime>{}),
    row<SINGLE>("setMaxAudioInstance", S<&AudioEngine::setMaxAudioInstance>{}),
    row<SINGLE>("isLoop", S<&AudioEngine::isLoop>{}),
    row<SINGLE>("pauseAll", S<&AudioEngine::pauseAll>{}),
    row<SINGLE>("uncacheAll", S<&AudioEngine::uncacheAll>{}),
    row<SINGLE>("setVolume", S<&AudioEngine::setVolume>{}),
    row<DEFAULTS>("play2d", S<play2d1>{}, S<play2d2>{}, S<play2d3>{}, S<play2d4>{}),
    row<SINGLE>("getState", S<&AudioEngine::getState>{}),
    row<SINGLE>("resume", S<&AudioEngine::resume>{}),
    row<SINGLE>("stop", S<&AudioEngine::stop>{}),
    row<SINGLE>("getDuration", S<&AudioEngine::getDuration>{}),
    row<SINGLE>("setLoop", S<&AudioEngine::setLoop>{}),
    row<SINGLE>("getDefaultProfile", S<&AudioEngine::getDefaultProfile>{}),
    row<OVERLOADED_BARE>("getProfile", S<profileNamed>{}),
    row<SINGLE>("setFinishCallback", S<setFinishCallback>{}),
};

} // namespace

int registerAudioEngineBindings(lua_State* L)
{
    registerModule(L, "ccexp",
                   {declareClass<AudioProfile>("", kAudioProfileRows)
                        .withWord("audioengine")
                        .withVars(kAudioProfileVars)
                        .withCollector(collectOwned<AudioProfile>),
                    declareClass<AudioEngine>("", kAudioEngineRows).withWord("audioengine")},
                   {"ccexp.AudioProfile", "ccexp.AudioEngine"});
    return 1;
}

int registerLuaAudioEngineModule(lua_State* L)
{
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1))
        registerAudioEngineBindings(L);
    lua_pop(L, 1);
    return 1;
}

void addLuaAudioModules()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    addOptionalLuaModule(LUA_MODULE_AUDIO, "simpleaudio", registerLuaSimpleAudioModule);
    addOptionalLuaModule(LUA_MODULE_AUDIO_ENGINE, "audioengine", registerLuaAudioEngineModule);
}

} // namespace cc
