// ccexp.VideoPlayer: the player's commands and state, and addEventListener,
// which makes a Lua function the receiver of its play events (0 playing,
// 1 paused, 2 stopped, 3 completed), called with (player, event).
//
// The player holds the Lua function in its callback: a new listener
// releases the old function, and so does the player's end, rather than
// keeping every function ever given for the rest of the process.

#include "lua/bindings/ui/LuaVideoPlayerBindings.h"

#include "lua/LuaBinder.h"
#include "lua/bindings/cc/LuaCoreBindings.h"
#include "lua/bindings/ui/LuaUiTypes.h"

#include "ui/platform/VideoPlayer.h"

#include <memory>

CORVID_LUA_TYPE(cc::experimental::ui::VideoPlayer, "ccexp.VideoPlayer")

namespace cc {

using namespace lua;
using experimental::ui::VideoPlayer;

namespace {

// Copies of the player's callback (the player runs each event from a copy;
// a cloned player copies it) share the one handler id, released with the
// last of them.
struct VideoLuaListener {
    std::shared_ptr<const ScriptFunction> function;
    void operator()(Ref* player, VideoPlayer::EventType event) const { (*function)(player, int(event)); }
};

// Any value is taken: a function is called from then on; anything else
// (handler id 0) calls nothing, yet still replaces the earlier listener.
void videoAddEventListener(VideoPlayer* self, ScriptFunction function)
{
    self->addEventListener(VideoLuaListener{std::make_shared<const ScriptFunction>(std::move(function))});
}

const MethodRow kVideoPlayerRows[] = {
    row<SINGLE>("getFileName", M<&VideoPlayer::getFileName>{}),
    row<SINGLE>("getURL", M<&VideoPlayer::getURL>{}),
    row<SINGLE>("play", M<&VideoPlayer::play>{}),
    row<SINGLE>("pause", M<&VideoPlayer::pause>{}),
    row<SINGLE>("setKeepAspectRatioEnabled", M<&VideoPlayer::setKeepAspectRatioEnabled>{}),
    row<SINGLE>("resume", M<&VideoPlayer::resume>{}),
    row<SINGLE>("stop", M<&VideoPlayer::stop>{}),
    row<SINGLE>("setFullScreenEnabled", M<&VideoPlayer::setFullScreenEnabled>{}),
    row<SINGLE>("setFileName", M<&VideoPlayer::setFileName>{}),
    row<SINGLE>("setURL", M<&VideoPlayer::setURL>{}),
    row<SINGLE>("isKeepAspectRatioEnabled", M<&VideoPlayer::isKeepAspectRatioEnabled>{}),
    row<SINGLE>("onPlayEvent", M<&VideoPlayer::onPlayEvent>{}),
    row<SINGLE>("isFullScreenEnabled", M<&VideoPlayer::isFullScreenEnabled>{}),
    row<SINGLE>("isPlaying", M<&VideoPlayer::isPlaying>{}),
    row<SINGLE>("seekTo", M<&VideoPlayer::seekTo>{}),
    row<SINGLE>("create", S<&VideoPlayer::create>{}),
};

const MethodRow kVideoPlayerManualRows[] = {
    row<SINGLE>("addEventListener", F<videoAddEventListener>{}).withCount(text::STATIC_COUNT),
};

} // namespace

int registerVideoPlayerBindings(lua_State* L)
{
    if (!L)
        return 0;
    registerModule(L, "ccexp",
                   {declareClass<VideoPlayer>("ccui.Widget", kVideoPlayerRows)
                        .withWord("experimental_video")
                        .withHandRows(kVideoPlayerManualRows)});
    return 1;
}

} // namespace cc
