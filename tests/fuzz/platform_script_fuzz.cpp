// Platform scripts given to the corvid program with --platform-script, and
// the payment queue's kept state in the data folder: both are read from
// outside the program.

#include "FuzzSupport.h"

#include "linux/HostPaymentQueue.h"
#include "linux/PlatformScript.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (!cc::PlatformScript::apply(text, error) && error.empty())
        std::abort();
    // A kept state that loads must save and load again to the same text.
    cc::HostPaymentQueue* queue = cc::HostPaymentQueue::getInstance();
    if (queue->loadState(text)) {
        std::string saved = queue->saveState();
        if (!queue->loadState(saved) || queue->saveState() != saved)
            std::abort();
    }
    return 0;
}
