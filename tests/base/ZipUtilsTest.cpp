// Inflating zlib and gzip data, and the CCZ container. Inputs are made by
// gzip and python3's zlib (tests/fixtures/compression/make.sh).

#include "base/ZipUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;

namespace {

using Buffer = std::unique_ptr<unsigned char, decltype(&std::free)>;

std::string compressionFixture(const char* name)
{
    std::string bytes = readFile(fixture(std::string("compression/") + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Owns the buffer that the inflate call returned and frees it with std::free. For a null buffer
// str() gives an empty string, so tests look at data first to tell a failure from an empty result.
struct Inflated {
    ssize_t length;
    Buffer data;
    std::string str() const { return data ? std::string(reinterpret_cast<char*>(data.get()), size_t(length)) : ""; }
};

// A negative hint selects inflateMemory with its default buffer size, so this helper cannot pass a
// negative hint on; the test of odd hints calls inflateMemoryWithHint directly for that reason.
Inflated inflateBytes(const std::string& in, ssize_t hint = -1)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1); // must be overwritten
    ssize_t n = hint < 0 ? cc::ZipUtils::inflateMemory(bytesOf(in), ssize_t(in.size()), &out)
                         : cc::ZipUtils::inflateMemoryWithHint(bytesOf(in), ssize_t(in.size()), &out, hint);
    // The buffer is handed over at once, even after a failure. Had the call left the starting
    // pointer in place, the deleter would try to free address 1.
    return Inflated{n, Buffer(out, &std::free)};
}

// The text that big-262145.zlib holds, rebuilt the way make.sh builds it.
std::string longText()
{
    std::string s;
    char line[64];
    // A line is 29 characters long, so 9040 lines make 262160 bytes and the loop ends on the size,
    // well before 10000. The resize below then cuts the last 15 bytes.
    for (int i = 0; i < 10000 && s.size() < 262145; ++i) {
        std::snprintf(line, sizeof line, "line %06d of the long text\n", i);
        s += line;
    }
    s.resize(262145);
    return s;
}

} // namespace

TEST(ZipUtilsInflate, GzipAndZlibOfTheSameTextGiveTheSameBytes)
{
    const std::string text = compressionFixture("sample.txt");
    for (const char* name : {"sample.txt.gz", "sample.txt.zlib"}) {
        SCOPED_TRACE(name);
        // Both containers go through the same call, which has to recognise the header by itself,
        // and a good stream must not log anything.
        LogCapture log;
        Inflated r = inflateBytes(compressionFixture(name));
        ASSERT_NE(r.data, nullptr);
        EXPECT_EQ(r.length, ssize_t(text.size()));
        EXPECT_EQ(r.str(), text);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(ZipUtilsInflate, OneByteMoreThanTheDefaultHintGrowsTheBufferOnce)
{
    // 262145 is 256 KB, or 262144, plus one, the smallest output that does not fit the first
    // buffer.
    Inflated r = inflateBytes(compressionFixture("big-262145.zlib"));
    ASSERT_NE(r.data, nullptr);
    EXPECT_EQ(r.length, 262145);
    EXPECT_EQ(r.str(), longText());
    // The 256 KB first buffer doubled once; it is not trimmed.
    EXPECT_GE(malloc_usable_size(r.data.get()), size_t(524288));
}

TEST(ZipUtilsInflate, AnyHintGivesTheSameResult)
{
    const std::string in = compressionFixture("big-262145.zlib");
    const std::string expected = longText();
    // 0 and negative hints fall back to the default instead of doubling zero.
    for (ssize_t hint : {ssize_t(1), ssize_t(7), ssize_t(0), ssize_t(-5), ssize_t(262145), ssize_t(1) << 20}) {
        SCOPED_TRACE(hint);
        unsigned char* out = nullptr;
        // If the buffer doubles, a hint of 1 needs 19 steps, as 2^18 is 262144, one byte short; a
        // hint of 7 needs 16 and reaches 458752. The hint 262145 fits exactly, so the stream ends
        // just as the buffer is full, and 1 << 20 never has to grow.
        ssize_t n = cc::ZipUtils::inflateMemoryWithHint(bytesOf(in), ssize_t(in.size()), &out, hint);
        // Takes ownership before the ASSERT, so the buffer is freed even when the test stops
        // there.
        Buffer owned(out, &std::free);
        ASSERT_EQ(n, 262145);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), expected);
    }
}

TEST(ZipUtilsInflate, HighRatioStreamStillInflates)
{
    // Zeros compress about a thousandfold, near deflate's limit; the guard
    // against runaway growth must leave such genuine data alone.
    const std::vector<unsigned char> zeros(8 << 20, 0);
    uLongf packedLength = compressBound(uLong(zeros.size()));
    std::string packed(packedLength, '\0');
    // compress2 reads packedLength as the room available and writes back the length used, so the
    // string has to be cut to it afterwards. Level 9 is the strongest compression.
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLength, zeros.data(), uLong(zeros.size()), 9),
              Z_OK);
    packed.resize(packedLength);
    // Checks the input itself: with a lower ratio the test would pass without coming near the
    // growth guard.
    ASSERT_GT(zeros.size() / packed.size(), size_t(900));

    // Starting from one byte, doubling needs 23 steps to reach the 8388608 bytes, so growth is
    // tried at every size on the way.
    Inflated r = inflateBytes(packed, 1);
    ASSERT_NE(r.data, nullptr);
    ASSERT_EQ(r.length, ssize_t(zeros.size()));
    EXPECT_EQ(std::memcmp(r.data.get(), zeros.data(), zeros.size()), 0);
}

TEST(ZipUtilsInflate, DamagedStreamsFailWithALogLine)
{
    const std::string zlibStream = compressionFixture("sample.txt.zlib");
    const std::string gzipStream = compressionFixture("sample.txt.gz");
    std::string flipped = zlibStream;
    flipped[flipped.size() / 2] ^= 0x55;
    std::string badTrailer = gzipStream;
    // The gzip trailer is four bytes of CRC-32 followed by four of length, so the sixth byte from
    // the end belongs to the CRC and the length stays right.
    badTrailer[badTrailer.size() - 6] ^= 0x01; // gzip CRC-32

    struct Case {
        const char* what;
        std::string bytes;
        ssize_t hint;
        const char* logText;
    };
    // A zlib stream ends with a 4-byte checksum and a gzip stream with an 8-byte trailer. Without
    // them the whole text may already be inflated, yet the stream has not reached its end and must
    // count as truncated. Ten bytes are a gzip header with nothing after it.
    const Case cases[] = {
        {"zlib cut in half", zlibStream.substr(0, zlibStream.size() / 2), -1, "truncated"},
        {"zlib cut in half, tiny hint", zlibStream.substr(0, zlibStream.size() / 2), 1, "truncated"},
        {"zlib without its checksum", zlibStream.substr(0, zlibStream.size() - 4), 1, "truncated"},
        {"gzip without its trailer", gzipStream.substr(0, gzipStream.size() - 8), 16, "truncated"},
        {"gzip header only", gzipStream.substr(0, 10), -1, "truncated"},
        {"zlib with a flipped byte", flipped, -1, "corrupt"},
        {"gzip with a wrong CRC", badTrailer, -1, "corrupt"},
        {"plain text", "hello, this is not compressed", -1, "corrupt"},
        {"empty", "", -1, "no data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Inflated r = inflateBytes(c.bytes, c.hint);
        EXPECT_EQ(r.length, 0);
        EXPECT_EQ(r.data, nullptr);
        EXPECT_TRUE(log.contains("ZipUtils:")) << "no log line";
        EXPECT_TRUE(log.contains(c.logText)) << (log.lines().empty() ? "" : log.lines()[0]);

        // The worker form reports the zlib status and leaves nothing to free.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        // Both outputs start with values that are wrong for a failure, so the checks below show
        // that the call reset them. This overload returns the zlib status and gives the length
        // through a pointer.
        ssize_t outLength = 99;
        EXPECT_NE(cc::ZipUtils::inflateMemoryWithHint(bytesOf(c.bytes), ssize_t(c.bytes.size()), &out, &outLength, 64),
                  Z_OK);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLength, 0);
    }

    LogCapture log;
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(cc::ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(log.lines().empty());
}

TEST(ZipUtilsInflate, FuzzedGzipStreamsFailOrGiveTheOriginal)
{
    const std::string text = compressionFixture("sample.txt");
    const std::string gz = compressionFixture("sample.txt.gz");
    std::mt19937 random(20240601);
    int failures = 0;
    for (int i = 0; i < 400; ++i) {
        std::string bytes = gz;
        const bool truncate = i % 2 == 0;
        if (truncate) {
            bytes.resize(std::uniform_int_distribution<size_t>(0, gz.size() - 1)(random));
        } else {
            const int flips = 1 + int(random() % 4);
            for (int f = 0; f < flips; ++f)
                bytes[random() % bytes.size()] ^= char(1u << (random() % 8));
        }
        SCOPED_TRACE(testing::Message() << "variant " << i << ", " << bytes.size() << " bytes");
        LogCapture log;
        // Every third variant starts from a one-byte buffer. As the damage alternates by i % 2,
        // cut and flipped streams both meet the tiny and the default buffer.
        Inflated r = inflateBytes(bytes, i % 3 == 0 ? 1 : -1);
        if (r.data) {
            // gzip checks a CRC-32 and the length: damage that still inflates
            // can only be in fields that do not matter (time, flags, OS).
            ASSERT_FALSE(truncate);
            EXPECT_EQ(r.str(), text);
        } else {
            ++failures;
            EXPECT_EQ(r.length, 0);
            EXPECT_FALSE(log.lines().empty());
        }
    }
    // The 200 cut variants must all fail, so this bound also asks for at least 100 failures among
    // the 200 with flipped bits. The rest may have been hit only in header fields that do not
    // affect the text.
    EXPECT_GE(failures, 300);
}

TEST(ZipUtilsSignatures, CCZAndGZipBuffers)
{
    struct Case {
        std::string bytes;
        bool ccz;
        bool gzip;
    };
    // Four signature bytes and these 12 make 16, the length of a CCZ header and the least that
    // isCCZBuffer accepts. A gzip buffer is recognised from its first two bytes alone, in the
    // right order.
    const std::string pad(12, '\0');
    const Case cases[] = {
        {"CCZ!" + pad, true, false},
        {"CCZp" + pad, true, false},
        {"CCZ!" + pad.substr(1), false, false}, // 15 bytes
        {"CCZx" + pad, false, false},
        {"CCY!" + pad, false, false},
        {"\x1f", false, false},
        {"\x1f\x8b", false, true},
        {"\x8b\x1f", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(cc::ZipUtils::isCCZBuffer(bytesOf(c.bytes), ssize_t(c.bytes.size())), c.ccz);
        EXPECT_EQ(cc::ZipUtils::isGZipBuffer(bytesOf(c.bytes), ssize_t(c.bytes.size())), c.gzip);
    }
    EXPECT_FALSE(cc::ZipUtils::isCCZBuffer(nullptr, 16));
    EXPECT_FALSE(cc::ZipUtils::isGZipBuffer(nullptr, 2));
    const std::string gz = compressionFixture("sample.txt.gz");
    EXPECT_TRUE(cc::ZipUtils::isGZipBuffer(bytesOf(gz), ssize_t(gz.size())));
}

namespace {

// CCZ header fields are big-endian, unlike those of a zip. The value 3 is written as 00 03. The
// string must already reach past the field, as the bytes are overwritten in place.
void putBE16(std::string& s, size_t at, unsigned v)
{
    s[at] = char(v >> 8);
    s[at + 1] = char(v);
}

// The shifts are 24, 16, 8 and 0, so 0x00012345 becomes 00 01 23 45.
void putBE32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

struct CCZResult {
    int length;
    Buffer data;
};

// A failed inflateCCZBuffer returns -1, where the plain inflate functions return 0. The pointer
// starts at 1 so that a null afterwards must come from the call.
CCZResult inflateCCZ(const std::string& in)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int n = cc::ZipUtils::inflateCCZBuffer(bytesOf(in), ssize_t(in.size()), &out);
    return CCZResult{n, Buffer(out, &std::free)};
}

} // namespace

TEST(ZipUtilsCCZ, HeaderChecks)
{
    const std::string text = compressionFixture("sample.txt");
    const std::string ccz = compressionFixture("sample.ccz");
    ASSERT_TRUE(cc::ZipUtils::isCCZBuffer(bytesOf(ccz), ssize_t(ccz.size())));

    struct Case {
        unsigned compression;
        unsigned version;
        const char* logText; // null: accepted
    };
    // The compression type is at offset 4 and the version at offset 6. Type 0 with versions 0 to 2
    // is accepted; 3 is the first version beyond that and 0xFFFF the largest the field can hold.
    // The last case has a good version, so only its type can be the reason for the refusal.
    const Case cases[] = {
        {0, 0, nullptr},
        {0, 1, nullptr},
        {0, 2, nullptr},
        {0, 3, "version 3"},
        {0, 0xFFFF, "version 65535"},
        {1, 2, "compression type 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "compression " << c.compression << ", version " << c.version);
        std::string bytes = ccz;
        putBE16(bytes, 4, c.compression);
        putBE16(bytes, 6, c.version);
        LogCapture log;
        CCZResult r = inflateCCZ(bytes);
        if (c.logText) {
            EXPECT_EQ(r.length, -1);
            EXPECT_EQ(r.data, nullptr);
            EXPECT_TRUE(log.contains(c.logText));
        } else {
            ASSERT_EQ(r.length, int(text.size()));
            EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data.get()), size_t(r.length)), text);
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST(ZipUtilsCCZ, EncipheredFormIsRefused)
{
    std::string bytes = compressionFixture("sample.ccz");
    bytes[3] = 'p';
    // Version 0 is one the plain form accepts, so the refusal has to come from the signature.
    // isCCZBuffer still says yes to this buffer: recognising a container does not mean that it can
    // be inflated.
    putBE16(bytes, 6, 0);
    ASSERT_TRUE(cc::ZipUtils::isCCZBuffer(bytesOf(bytes), ssize_t(bytes.size())));
    LogCapture log;
    CCZResult r = inflateCCZ(bytes);
    EXPECT_EQ(r.length, -1);
    EXPECT_EQ(r.data, nullptr);
    EXPECT_TRUE(log.contains("CCZp"));
}

TEST(ZipUtilsCCZ, PayloadMustInflateToTheDeclaredLength)
{
    const std::string ccz = compressionFixture("sample.ccz");
    const uint32_t declared = uint32_t(compressionFixture("sample.txt").size());

    // The declared length is at offset 12, the last field before the payload at 16. Only the claim
    // changes; the payload stays whole.
    auto withLength = [&](uint32_t length) {
        std::string s = ccz;
        putBE32(s, 12, length);
        return s;
    };
    std::string flipped = ccz;
    // Aims at the middle of the payload, counted from after the 16-byte header, so the header
    // checks still pass and the error has to be found while inflating.
    flipped[16 + (ccz.size() - 16) / 2] ^= 0x20;
    std::string otherSignature = ccz;
    otherSignature[3] = '?';

    struct Case {
        const char* what;
        std::string bytes;
        const char* logText;
    };
    // A declared length is wrong in either direction, even by one byte, and 0xFFFFFFFF is the most
    // the field can claim. Sixteen bytes are a full header with an empty payload, while 15 are not
    // even a header, and the two have different log texts.
    const Case cases[] = {
        {"declared one byte more", withLength(declared + 1), "declared"},
        {"declared one byte less", withLength(declared - 1), "declared"},
        {"declared 4 GB", withLength(0xFFFFFFFFu), "declared"},
        {"payload with a flipped byte", flipped, "CCZ data"},
        {"payload cut short", ccz.substr(0, ccz.size() - 100), "CCZ data"},
        {"no payload", ccz.substr(0, 16), "does not fit"},
        {"15 bytes", ccz.substr(0, 15), "shorter than its header"},
        {"unknown signature", otherSignature, "not a CCZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CCZResult r = inflateCCZ(c.bytes);
        EXPECT_EQ(r.length, -1);
        EXPECT_EQ(r.data, nullptr);
        EXPECT_TRUE(log.contains(c.logText)) << (log.lines().empty() ? "" : log.lines()[0]);
    }
}
