// Input scripts given to the corvid program with --input: parsed, then
// played frame by frame into a headless view.

#include "FuzzSupport.h"

#include "linux/HostView.h"
#include "linux/InputInjector.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    static cc::InputInjector* input = [] {
        cc::HostView::Config config;
        config.frame = cc::Rect(0, 0, 32, 24);
        config.backend = cc::HostView::Backend::HEADLESS;
        cc::HostView* view = cc::HostView::create(config);
        if (!view)
            std::abort();
        return new cc::InputInjector(view);
    }();
    if (!input->loadScript(std::string(reinterpret_cast<const char*>(data), size))) {
        if (!input->isFinished())
            std::abort();
        return 0;
    }
    // Frames are played in a few steps, as the display link would.
    for (unsigned frame : {0u, 1u, 60u, ~0u})
        input->playFrame(frame);
    if (!input->isFinished())
        std::abort();
    return 0;
}
