#pragma once
// Where the stand-ins of the phone's services hand back their answers: on
// the main thread, at the director scheduler's next frame, never inside
// the call that asked.

#include <functional>

namespace cc {

// Runs `fn` at the start of the scheduler's next update.
void postToNextFrame(std::function<void()> fn);

} // namespace cc
