// The scripts' file data reader over any file: with script deciphering on
// (key and signature "cvd"), a file that starts with the signature is
// deciphered, any other is returned whole; a body the cipher rejects gives
// nothing.

#include "FuzzSupport.h"

#include "lua/LuaEngine.h"
#include "lua/bindings/extra/HelperFunc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static cc::LuaStack* stack = [] {
        corvid::fuzz::quietLog();
        cc::LuaStack* s = cc::LuaEngine::getInstance()->getLuaStack();
        s->setXXTEAKeyAndSign("cvd", 3, "cvd", 3);
        return s;
    }();
    (void)stack;
    const std::string path = corvid::fuzz::scratchDir() + "/data.bin";
    corvid::fuzz::writeFile(path, data, size);
    std::string bytes;
    bool ok = cc::HelperFunc::getFileData(path, "rb", &bytes);
    bool is_signed = size >= 3 && std::memcmp(data, "cvd", 3) == 0;
    // Plain files come back unchanged; deciphered ones are shorter.
    if (ok && !is_signed && (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0))
        std::abort();
    if (ok && is_signed && bytes.size() >= size)
        std::abort();
    if (!ok && !is_signed && size > 0)
        std::abort();
    return 0;
}
