// WebP images through libwebp (lossy with alpha, lossless).

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::decodeImage(data, size);
    return 0;
}
