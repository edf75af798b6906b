// zlib and gzip streams and CCZ containers held in memory: every reported
// byte lies inside the returned buffer, and a failure leaves nothing to free.

#include "FuzzSupport.h"

#include "base/ZipUtils.h"

#include <cstdlib>

namespace {

void touch(const unsigned char* bytes, ssize_t length)
{
    if (bytes && length > 0) {
        volatile unsigned char edge = bytes[0] ^ bytes[length - 1];
        (void)edge;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    const ssize_t n = static_cast<ssize_t>(size);

    unsigned char* out = nullptr;
    ssize_t length = cc::ZipUtils::inflateMemory(data, n, &out);
    if (!out && length != 0)
        std::abort();
    touch(out, length);
    std::free(out);

    // A small first buffer makes the output grow several times.
    out = nullptr;
    length = cc::ZipUtils::inflateMemoryWithHint(data, n, &out, 7);
    touch(out, length);
    std::free(out);

    if (cc::ZipUtils::isCCZBuffer(data, n)) {
        out = nullptr;
        int ccz = cc::ZipUtils::inflateCCZBuffer(data, n, &out);
        if (ccz < 0 ? out != nullptr : !out)
            std::abort();
        touch(out, ccz);
        std::free(out);
    }
    return 0;
}
