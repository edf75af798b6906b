// GPU texture containers: PVR v2 and v3, ETC1 PKM, DDS (S3TC) and KTX (ATC), with their software decoders.

#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::decodeImage(data, size);
    return 0;
}
