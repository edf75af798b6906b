// JSON scene files: whatever the bytes, the scene reader gives a node tree or
// nothing, the triggers it built fire and go, and the script hook receives
// text that parses.

#include "studio_scene_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::studioSceneRun(false, data, size);
    return 0;
}
