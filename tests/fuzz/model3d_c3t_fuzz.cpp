// JSON model files: every section request on arbitrary text.

#include "FuzzSupport.h"
#include "model3d_loader_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    corvid::fuzz::model3dLoadAll("fuzz/model.c3t", data, size);
    return 0;
}
