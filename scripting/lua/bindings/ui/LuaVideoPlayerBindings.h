#pragma once
// The video player in `ccexp` (ccexp.VideoPlayer) with its Lua event
// handler, registered by the UI module after `ccui`.

struct lua_State;

namespace cc {

int registerVideoPlayerBindings(lua_State* L);

} // namespace cc
