// TGA images (raw and run-length, 8 to 32 bits) through the engine's own reader.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::decodeImage(data, size);
    return 0;
}
