// Armature config files, compact binary JSON form: whatever the bytes, the reader adds whole
// records or nothing, and every record it adds can be walked.

#include "studio_armature_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::studioArmatureRun(ccs::ConfigFormat::BINARY, data, size);
    return 0;
}
