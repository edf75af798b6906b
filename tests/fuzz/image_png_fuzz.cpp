// PNG images through libpng (all colour types, interlacing, 16 bits), also wrapped in gzip or CCZ.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::decodeImage(data, size);
    return 0;
}
