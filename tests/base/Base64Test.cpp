/*
 * Checks the base64 encoder and decoder, buffer-allocating and raw forms alike, against fixed
 * vectors, the coreutils base64 tool and random bytes. The encode and decode helpers wrap the
 * allocating calls: they turn the malloc'd result into a std::string, check the returned length
 * and free the buffer. Where an outcome includes log lines, a LogCapture is created before the
 * call and read after it. The random tests use fixed seeds, so a failing round comes back on the
 * next run.
 */
#include "base/Base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using corvid::test::LogCapture;

namespace {

const char* const kIncomplete = "base64Decode: encoding incomplete: at least 2 bits missing";
const char* const kDecodeError = "Base64Utils: error decoding";

// The pointer is good only while s lives. Called with a literal, the temporary string lasts until
// the end of the full expression, which covers the library call.
const unsigned char* bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Encodes through base64Encode, checking the returned length against the
// text written; frees the buffer.
std::string encode(const std::string& data)
{
    char* out = nullptr;
    const int n = cc::base64Encode(bytes(data), static_cast<unsigned int>(data.size()), &out);
    EXPECT_NE(out, nullptr);
    if (!out)
        return std::string();
    // Reading up to the terminator makes text.size() a count independent of n, so a wrong length
    // or a misplaced terminator shows in the next check.
    std::string text(out);
    EXPECT_EQ(static_cast<size_t>(n), text.size());
    free(out);
    return text;
}

// Success is kept apart from the data because empty input decodes successfully to nothing: ok
// means that a buffer came back, even for zero bytes.
struct Decoded {
    bool ok = false;
    std::string data;
};

Decoded decode(const std::string& text)
{
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1); // must be overwritten
    const int n = cc::base64Decode(bytes(text), static_cast<unsigned int>(text.size()), &out);
    Decoded d;
    d.ok = out != nullptr;
    if (out) {
        d.data.assign(reinterpret_cast<char*>(out), static_cast<size_t>(n));
        free(out);
    } else {
        EXPECT_EQ(n, 0);
    }
    return d;
}

} // namespace

TEST(Base64, Rfc4648VectorsBothWays)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, text] : vectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(encode(plain), text);
        const Decoded d = decode(text);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.data, plain);
    }
}

TEST(Base64, EncodeRawWritesPaddedTerminatedText)
{
    const unsigned char man[] = {0x4D, 0x61, 0x6E};
    for (unsigned int n = 0; n <= 3; ++n) {
        // The longest result is four characters and a terminator, so at least three '#' bytes stay
        // behind as a guard; for n = 0 seven do.
        char out[8];
        std::fill(std::begin(out), std::end(out), '#');
        cc::base64EncodeRaw(man, n, out);
        const char* expected[] = {"", "TQ==", "TWE=", "TWFu"};
        EXPECT_STREQ(out, expected[n]);
        // Nothing past the terminator is touched.
        const size_t len = std::string(expected[n]).size();
        for (size_t i = len + 1; i < sizeof(out); ++i)
            EXPECT_EQ(out[i], '#') << "n=" << n << " i=" << i;
    }
}

TEST(Base64, EncodeUsesTheWholeAlphabetAndMatchesCoreutils)
{
    std::string data;
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i)
        data.push_back(static_cast<char>(rng() & 0xFF));
    // With these the input is 3256 bytes, one more than a multiple of 3, so the text also ends in
    // "==".
    for (int i = 0; i < 256; ++i)
        data.push_back(static_cast<char>(i));

    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("in.bin"), data);
    // -w0 turns off wrapping and the final newline, so the tool's output can be compared whole.
    ASSERT_EQ(corvid::test::run("base64 -w0 '" + dir.file("in.bin") + "' > '" + dir.file("out.txt") + "'"), 0);
    const std::string reference = corvid::test::readFile(dir.file("out.txt"));
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(encode(data), reference);

    // And coreutils' line-wrapped form decodes back (line breaks are skipped).
    ASSERT_EQ(corvid::test::run("base64 -w76 '" + dir.file("in.bin") + "' > '" + dir.file("wrapped.txt") + "'"), 0);
    const std::string wrapped = corvid::test::readFile(dir.file("wrapped.txt"));
    ASSERT_NE(wrapped.find('\n'), std::string::npos);
    const Decoded d = decode(wrapped);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.data, data);
}

TEST(Base64, DecodingEdgeCases)
{
    struct Case {
        std::string text;
        std::string data;
    };
    // Characters outside the alphabet do not count toward a group of four, so "TW Fu\n" reads as
    // TWFu. In "TWE" the three characters carry 18 bits: two bytes, 0x4D and 0x61, and two spare
    // bits that are ignored.
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TWE", "Ma"}, // unpadded tails are decoded, not dropped
        {"TQ", "M"},
        {"TWFuTQ", "ManM"},
        {"TW Fu\n", "Man"},
        {"TW\r\nFu\r\n", "Man"},
        {std::string("TW\0Fu", 5), "Man"},
        {"-_TW*Fu!", "Man"}, // no URL-safe alphabet: '-' and '_' are junk
        {"TQ==TWFu", "M"},   // nothing after the first pad is examined
        {"TWFu=TWFu", "Man"},
        {"TWFu=T", "Man"},   // a stray character after the pad is never seen
        {"TQ=", "M"},
        {"", ""},
        {"=", ""},
        {"====", ""},
        {"!!!!", ""},
        {"\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text: " + c.text);
        LogCapture log;
        const Decoded d = decode(c.text);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.data, c.data);
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(Base64, SingleLeftoverCharacterIsAnErrorAndIsLogged)
{
    // One leftover character carries 6 bits, too few for a byte. Although "TWFuT" has a complete
    // group, base64Decode hands back no buffer rather than the three good bytes.
    const std::string texts[] = {"T===", "T", "TWFuT", "TWFuT=", " T \n", std::string("T\0", 2)};
    for (const std::string& text : texts) {
        SCOPED_TRACE("text: " + text);
        LogCapture log;
        const Decoded d = decode(text);
        EXPECT_FALSE(d.ok);
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], kIncomplete);
        EXPECT_EQ(lines[1], kDecodeError);
    }
}

TEST(Base64, RawDecoderReportsTheErrorAndTheLengthWritten)
{
    unsigned char out[8] = {};
    unsigned int length = 99;
    EXPECT_EQ(cc::base64DecodeRaw(bytes(""), 0, out, &length), 0);
    EXPECT_EQ(length, 0u);

    LogCapture log;
    length = 99;
    EXPECT_EQ(cc::base64DecodeRaw(bytes("TWFuT"), 5, out, &length), 1);
    // Unlike base64Decode, the raw form keeps what it decoded before the error: the three bytes of
    // TWFu.
    EXPECT_EQ(length, 3u);
    EXPECT_TRUE(log.contains(kIncomplete));
    EXPECT_FALSE(log.contains(kDecodeError)); // that one belongs to base64Decode

    length = 99;
    EXPECT_EQ(cc::base64DecodeRaw(bytes("TWE"), 3, out, &length), 0);
    ASSERT_EQ(length, 2u);
    EXPECT_EQ(out[0], 0x4D);
    EXPECT_EQ(out[1], 0x61);
}

TEST(Base64, NullArgumentsAreRefused)
{
    EXPECT_EQ(cc::base64Decode(bytes("TWFu"), 4, nullptr), 0);
    EXPECT_EQ(cc::base64Encode(bytes("Man"), 3, nullptr), 0);
    LogCapture log;
    // The bogus pointer must be replaced by null, so that a caller who tests or frees the result
    // after a failure is not misled.
    unsigned char* out = reinterpret_cast<unsigned char*>(0x1);
    EXPECT_EQ(cc::base64Decode(nullptr, 4, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(log.contains(kDecodeError));
    char* text = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(cc::base64Encode(nullptr, 3, &text), 0);
    EXPECT_EQ(text, nullptr);
}

// The decode buffer is sized from the text length alone; the raw decoder
// must stay inside floor(3n/4) bytes for any text of any length, padded,
// unpadded or junk-filled. Exact-size heap buffers let ASan see an overrun.
TEST(Base64, DecoderStaysInsideItsBufferForEveryLength)
{
    const std::string symbols =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 rng(1234);
    for (int round = 0; round < 4000; ++round) {
        const unsigned int n = rng() % 40;
        std::string text;
        for (unsigned int i = 0; i < n; ++i) {
            const unsigned r = rng() % 100;
            if (r < 85)
                text.push_back(symbols[rng() % 64]);
            else if (r < 90)
                text.push_back('=');
            else
                text.push_back(static_cast<char>(rng() & 0xFF));
        }
        // For n = 7 the limit is 21 / 4 = 5: three bytes from the first four characters and two
        // from the other three.
        const unsigned int max = cc::base64DecodedMaxLength(n);
        EXPECT_EQ(max, n * 3 / 4);
        // malloc(0) may return null, so one byte is asked for when nothing can be decoded.
        unsigned char* out = static_cast<unsigned char*>(malloc(max ? max : 1));
        unsigned int length = 0;
        // The result is ignored: a random text may end in a single leftover character, and here
        // just the bounds count.
        cc::base64DecodeRaw(bytes(text), n, out, &length);
        EXPECT_LE(length, max);
        free(out);
    }
}

TEST(Base64, RoundTripOfRandomBuffersWithAndWithoutPadding)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 500; ++round) {
        std::string data(rng() % 70, '\0');
        for (char& c : data)
            c = static_cast<char>(rng() & 0xFF);
        const std::string text = encode(data);
        // Four characters for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8.
        ASSERT_EQ(text.size(), 4 * ((data.size() + 2) / 3));

        Decoded d = decode(text);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.data, data);

        std::string unpadded = text;
        while (!unpadded.empty() && unpadded.back() == '=')
            unpadded.pop_back();
        d = decode(unpadded);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.data, data);
    }
}
