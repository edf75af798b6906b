// TIFF images through libtiff over the in-memory client stream.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::decodeImage(data, size);
    return 0;
}
