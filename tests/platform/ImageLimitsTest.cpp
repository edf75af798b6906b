// Image headers cannot make a decoder allocate far beyond what the file's
// bytes can fill: tiny real images whose headers claim huge sizes
// (tests/fixtures/images/claims/make_claims.py) are refused with a log line
// while the heap never grows by 64 MB, and sides beyond the limit are
// refused even when the data is all there.
//
// The heap is measured by counting every allocation of this process: the
// malloc family is replaced by counting wrappers around the C library's own
// functions, or, under AddressSanitizer (which owns malloc), through the
// sanitizer's allocation hooks.

#include "platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>

#include "support/TestSupport.h"

#include <webp/decode.h>

#if defined(__SANITIZE_ADDRESS__)
#define CORVID_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVID_HEAP_HOOKS 1
#endif
#endif

namespace {

// Bytes allocated and not yet freed, and the highest value since reset.
std::atomic<int64_t> g_current{0};
std::atomic<int64_t> g_peak{0};

void counted(int64_t delta)
{
    int64_t now = g_current.fetch_add(delta, std::memory_order_relaxed) + delta;
    int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// The growth of the heap while a piece of code runs.
class HeapMeter {
public:
    HeapMeter()
    {
        _start = g_current.load();
        g_peak.store(_start);
    }
    int64_t peakGrowth() const { return g_peak.load() - _start; }

private:
    int64_t _start;
};

} // namespace

#if defined(CORVID_HEAP_HOOKS)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

namespace {

void onMalloc(const volatile void*, size_t size) { counted(static_cast<int64_t>(size)); }
void onFree(const volatile void* p) { counted(-static_cast<int64_t>(__sanitizer_get_allocated_size(p))); }

const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;

} // namespace

#else

// The C library's allocator under its own names.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

void* track(void* p)
{
    if (p)
        counted(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}

void untrack(void* p)
{
    if (p)
        counted(-static_cast<int64_t>(malloc_usable_size(p)));
}

const bool g_hooked = true;

} // namespace

extern "C" {

void* malloc(size_t size) { return track(__libc_malloc(size)); }

void* calloc(size_t count, size_t size) { return track(__libc_calloc(count, size)); }

void* realloc(void* p, size_t size)
{
    size_t before = p ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    if (q) {
        counted(static_cast<int64_t>(malloc_usable_size(q)) - static_cast<int64_t>(before));
    } else if (size == 0) {
        counted(-static_cast<int64_t>(before));
    }
    return q;
}

void free(void* p)
{
    untrack(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) { return track(__libc_memalign(alignment, size)); }

void* aligned_alloc(size_t alignment, size_t size) { return track(__libc_memalign(alignment, size)); }

int posix_memalign(void** out, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = track(p);
    return 0;
}

} // extern "C"

#endif

namespace {

using cc::Image;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;

constexpr int64_t kPeakLimit = 64ll << 20;

struct Decoded {
    bool ok;
    int64_t peak;
};

Decoded decode(const std::string& bytes)
{
    Image* image = new Image();
    HeapMeter meter;
    bool ok = image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<ssize_t>(bytes.size()));
    int64_t peak = meter.peakGrowth();
    image->release();
    return {ok, peak};
}

TEST(ImageLimits, TheMeterSeesLargeAllocations)
{
    ASSERT_TRUE(g_hooked);
    // Called through a volatile pointer so that the pair is not optimised
    // away: the measurement below must be able to fail.
    void* (*volatile allocate)(size_t) = std::malloc;
    HeapMeter meter;
    void* p = allocate(size_t(100) << 20);
    ASSERT_NE(nullptr, p);
    std::free(p);
    EXPECT_GE(meter.peakGrowth(), int64_t(100) << 20);
}

TEST(ImageLimits, TinyFilesClaimingHugeSizesAreRefusedCheaply)
{
    ASSERT_TRUE(g_hooked);
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"claim_16384_rgba.png", "PNG decode failed: image size 16384x16384 needs more data"},
        {"claim_16384_baseline.jpg", "JPEG decode failed: Corrupt JPEG data: premature end of data segment"},
        {"claim_16384_progressive.jpg", "JPEG decode failed: image size 16384x16384 needs more data"},
        {"claim_330x569345.webp", "WebP decode failed: image size 330x569345 is out of range"},
        {"claim_16383_lossy.webp", "WebP decode failed: image size 16383x16383 needs more data"},
        {"claim_16384_lossless.webp", "WebP decode failed: image size 16384x16384 needs more data"},
        {"claim_16384_zip.tif", "TIFF decode failed: image size 16384x16384 needs more data"},
        {"claim_16384_raw.tif", "TIFF decode failed: image size 16384x16384 needs more data"},
        {"claim_16384_raw.tga", "unrecognised or damaged image data"},
        {"claim_16384_rle.tga", "unrecognised or damaged image data"},
        {"claim_16384.pvr", "PVR v3 level 0 (16384x16384) needs"},
        {"claim_16384.dds", "DDS level 0 (16384x16384) runs past the end"},
        {"claim_16384.ktx", "KTX level 0 (16384x16384) runs past the end"},
        {"claim_16384.pkm", "ETC1 file holds"},
        // Intact images with a side one pixel too long.
        {"side_16385x1.png", "PNG decode failed: image size 16385x1 is beyond 16384 pixels a side"},
        {"side_1x16385.jpg", "JPEG decode failed: image size 1x16385 is beyond 16384 pixels a side"},
        {"side_20000x1.tga", "TGA image size 20000x1 is beyond 16384 pixels a side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes = readFile(fixture(std::string("images/claims/") + c.file));
        ASSERT_FALSE(bytes.empty());
        LogCapture log;
        Decoded d = decode(bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_LT(d.peak, kPeakLimit) << "peak heap growth " << (d.peak >> 20) << " MB";
        EXPECT_TRUE(log.contains(c.logged)) << (log.lines().empty() ? std::string("no log line") : log.lines()[0]);
    }
}

TEST(ImageLimits, TheLongestSideIsAccepted)
{
    Image* image = new Image();
    std::string bytes = readFile(fixture("images/claims/edge_16384x1.png"));
    ASSERT_TRUE(image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<ssize_t>(bytes.size())));
    EXPECT_EQ(Image::MAX_SIDE, image->getWidth());
    EXPECT_EQ(1, image->getHeight());
    ASSERT_EQ(Image::MAX_SIDE * 3, image->getDataLen());
    EXPECT_EQ(0xFF, image->getData()[3 * (Image::MAX_SIDE - 1)]);
    image->release();
}

TEST(ImageLimits, LargeHonestWebPFilesDecodeAsTheLibraryDecodesThem)
{
    // Flat colour codes a 4096 x 1100 picture in a few kilobytes: above the
    // size allocated from the header alone, so the data is checked first.
    for (const char* name : {"large_4096x1100_alpha.webp", "large_4096x1100_lossless.webp"}) {
        SCOPED_TRACE(name);
        std::string bytes = readFile(fixture(std::string("images/claims/") + name));
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        int w = 0, h = 0;
        uint8_t* expected = WebPDecodeRGBA(data, bytes.size(), &w, &h);
        ASSERT_NE(nullptr, expected);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageData(data, static_cast<ssize_t>(bytes.size())));
        EXPECT_EQ(4096, image->getWidth());
        EXPECT_EQ(1100, image->getHeight());
        ASSERT_EQ(ssize_t(w) * h * 4, image->getDataLen());
        EXPECT_EQ(0, std::memcmp(expected, image->getData(), size_t(w) * h * 4));
        image->release();
        WebPFree(expected);
    }
}

} // namespace
