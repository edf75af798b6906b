// The MP4/QuickTime header reader on arbitrary bytes, from memory and from a
// file: both give the same answer, and an accepted duration is a finite,
// non-negative number of seconds.

#include "FuzzSupport.h"

#include "ui/platform/Mp4Header.h"

#include <cmath>
#include <cstdlib>
#include <string>

using cc::experimental::ui::Mp4Header;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    double inMemory = -1.0;
    std::string error;
    const bool memoryOk = Mp4Header::readDuration(data, size, &inMemory, &error);
    if (memoryOk && (!std::isfinite(inMemory) || inMemory < 0.0))
        std::abort();
    if (!memoryOk && error.empty())
        std::abort();

    const std::string path = corvid::fuzz::scratchDir() + "/in.mp4";
    corvid::fuzz::writeFile(path, data, size);
    double inFile = -1.0;
    const bool fileOk = Mp4Header::readFileDuration(path, &inFile, nullptr);
    if (fileOk != memoryOk || (fileOk && inFile != inMemory))
        std::abort();
    return 0;
}
