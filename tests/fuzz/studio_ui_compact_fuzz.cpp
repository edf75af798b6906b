// UI files in the compact binary JSON form: whatever the bytes, the GUI
// reader gives a widget tree or nothing, and the animations the file
// registers play, scrub and go while playing without touching freed memory.

#include "studio_ui_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::studioUiRun(true, data, size);
    return 0;
}
