// The reader's primitives over raw bytes: the Elias gamma integers, the
// float forms, UTF-8 strings, and the checked cursor's refusals.

#include "BrTestSupport.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace corvid::test {
namespace {

// Runs the reader without a document: no library, header or string table, just the given bytes
// from the first one on.
class BrPrimitives : public BrTest {
protected:
    // A new reader for each call starts with a clean failure state. keep holds it after the
    // release, so the pointer lasts beyond this function.
    ccb::CCBReader* readerOver(const std::string& bytes)
    {
        auto* reader = keep(new ccb::CCBReader());
        reader->release();
        reader->setData(brData(bytes));
        return reader;
    }
};

TEST_F(BrPrimitives, IntegersDecodeFromTheirCodes)
{
    struct Case {
        std::string bytes;
        bool isSigned;
        int value;
    };
    // A code has n zero bits, then n + 1 bits starting with a one, lowest bit of each byte first,
    // for the value plus one. 0x0C reads 0, 0, 1, 1, 0: binary 110 is 6, so the value is 5. Signed
    // values use even numbers for zero and up and odd ones for negatives: 0x80, 0x09 gives 199,
    // which is -100.
    const Case cases[] = {
        {brBytes({0x01}), false, 0},
        {brBytes({0x02}), false, 1},
        {brBytes({0x06}), false, 2},
        {brBytes({0x04}), false, 3},
        {brBytes({0x0C}), false, 5},
        {brBytes({0x00, 0x69, 0x01}), false, 300},
        {brBytes({0x01}), true, 0},
        {brBytes({0x06}), true, 1},
        {brBytes({0x02}), true, -1},
        {brBytes({0x80, 0x09}), true, -100},
    };
    for (const Case& c : cases) {
        // The added 0x7f marks the first byte after the code, so reading it back proves how many
        // bytes the integer used.
        ccb::CCBReader* reader = readerOver(c.bytes + "\x7f");
        EXPECT_EQ(reader->readInt(c.isSigned), c.value);
        // The partly used byte is skipped: the next read starts on the byte after.
        EXPECT_EQ(reader->readByte(), 0x7f) << c.value;
        EXPECT_FALSE(reader->hasFailed());
    }
}

TEST_F(BrPrimitives, FloatsInEachForm)
{
    const float raw = 3.25f;
    unsigned char le[4];
    std::memcpy(le, &raw, 4);
    struct Case {
        std::string bytes;
        float value;
    };
    // The first byte picks the form: 0 to 3 stand for fixed values, 4 is followed by a signed
    // integer code, and 5 and 7 by the four raw bytes of the float.
    const Case cases[] = {
        {brBytes({0}), 0.0f},
        {brBytes({1}), 1.0f},
        {brBytes({2}), -1.0f},
        {brBytes({3}), 0.5f},
        {brBytes({4, 0x02}), -1.0f},
        {brBytes({4, 0x80, 0x09}), -100.0f},
        {brBytes({5, le[0], le[1], le[2], le[3]}), 3.25f},
        {brBytes({7, le[0], le[1], le[2], le[3]}), 3.25f},
    };
    for (const Case& c : cases) {
        ccb::CCBReader* reader = readerOver(c.bytes + "\x7f");
        EXPECT_EQ(reader->readFloat(), c.value);
        EXPECT_EQ(reader->readByte(), 0x7f);
        EXPECT_FALSE(reader->hasFailed());
    }
}

// The length is two bytes, high byte first. 0x00, 0x03 covers 'a', a zero and 'b'; the text ends
// at the zero, but all three bytes are used up, so the next string starts in step.
TEST_F(BrPrimitives, Utf8StopsAtZeroButConsumesItsLength)
{
    ccb::CCBReader* reader = readerOver(brBytes({0x00, 0x03, 'a', 0x00, 'b', 0x00, 0x02, 'h', 'i', 0x7f}));
    EXPECT_EQ(reader->readUTF8(), "a");
    EXPECT_EQ(reader->readUTF8(), "hi");
    EXPECT_EQ(reader->readByte(), 0x7f);
    // Having nothing left is not a failure in itself; only the next read sets the flag.
    EXPECT_EQ(reader->getBytesLeft(), 0);
    EXPECT_FALSE(reader->hasFailed());
    EXPECT_FALSE(reader->readBool()); // past the end
    EXPECT_TRUE(reader->hasFailed());
}

// The Python writer's codes for a spread of values (every code length, the
// 32-bit edges, raw floats, strings) read back as written.
TEST_F(BrPrimitives, ReadsBackWhatTheWriterWrote)
{
    python(R"(
import random, struct
rng = random.Random(7)
ints = [0, 1, 2, 3, 5, 300, 2**31 - 2, 2**31 - 1] + [rng.randrange(0, 2**k) for k in range(1, 32) for _ in range(4)]
sints = [0, 1, -1, 2, -2, -100, 2**30, -2**30, 2**31 - 1, -2**31 + 1] + [rng.randrange(-2**k, 2**k) for k in range(1, 31) for _ in range(4)]
floats = [0.0, 1.0, -1.0, 0.5, 7.0, -123456.0, 3.25, 1e-7, -2.5e30]
texts = ["", "CCSprite", "caf\u00e9 \u2603", "x" * 300]
out, exp = b"", []
for v in ints: out += uint(v); exp.append("u %d" % v)
for v in sints: out += sint(v); exp.append("s %d" % v)
for v in floats:
    out += float_bytes(v); exp.append("f %d" % struct.unpack("<I", struct.pack("<f", v))[0])
for v in texts: out += utf8(v); exp.append("t " + v.encode().hex())
open("stream.bin", "wb").write(out)
open("expect.txt", "w").write("\n".join(exp) + "\n")
)");
    // The stream has no marks between values, so one wrong length would upset every later
    // comparison as well.
    ccb::CCBReader* reader = readerOver(readFile(dir.file("stream.bin")));
    std::istringstream expect(readFile(dir.file("expect.txt")));
    std::string kind;
    int lines = 0;
    while (expect >> kind) {
        ++lines;
        if (kind == "u" || kind == "s") {
            long long want;
            expect >> want;
            EXPECT_EQ(reader->readInt(kind == "s"), want) << kind;
        } else if (kind == "f") {
            // The float travels as its bit pattern in decimal, which avoids rounding in the text
            // file.
            uint32_t bits;
            expect >> bits;
            float want;
            std::memcpy(&want, &bits, 4);
            EXPECT_EQ(reader->readFloat(), want);
        } else {
            std::string hex;
            std::getline(expect, hex);
            // getline leaves the space after the kind in front, so it is dropped; for the empty
            // text nothing remains and the expected string is empty.
            hex = hex.empty() ? hex : hex.substr(1);
            std::string want;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                want.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
            EXPECT_EQ(reader->readUTF8(), want);
        }
    }
    // The script writes 275 lines. This guards against an empty or shortened expectation file,
    // with which the loop would pass without checking much.
    EXPECT_GT(lines, 200);
    EXPECT_FALSE(reader->hasFailed());
    EXPECT_EQ(reader->getBytesLeft(), 0);
}

// Each case must set the failure flag, log its own cause and leave the reader giving harmless
// values.
TEST_F(BrPrimitives, CursorRefusesWhatTheBytesDoNotHold)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void(ccb::CCBReader*)> read;
        const char* logged;
    };
    // The 64 zero bytes must be stopped by the run limit, not by the end of the data. Length 0x01,
    // 0x00 asks for 256 bytes where two exist, and index 1 is refused because no table was read.
    const Case cases[] = {
        // 32 zero bits before the one bit: no 32-bit value has such a code.
        {"zero run of 32", brBytes({0, 0, 0, 0, 1, 0, 0, 0, 0}),
         [](ccb::CCBReader* r) { r->readInt(false); }, "zero run"},
        {"integer cut short", brBytes({0x00, 0x69}), [](ccb::CCBReader* r) { r->readInt(false); }, "past the end"},
        {"all zero bytes", std::string(64, '\0'), [](ccb::CCBReader* r) { r->readInt(true); }, "zero run"},
        {"string longer than the image", brBytes({0x01, 0x00, 'a', 'b'}),
         [](ccb::CCBReader* r) { r->readUTF8(); }, "ends early"},
        {"raw float cut short", brBytes({5, 1, 2}), [](ccb::CCBReader* r) { r->readFloat(); }, "ends early"},
        {"string index outside the table", brBytes({0x02}),
         [](ccb::CCBReader* r) { r->readCachedString(); }, "outside the table"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        ccb::CCBReader* reader = readerOver(c.bytes);
        c.read(reader);
        EXPECT_TRUE(reader->hasFailed()) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what;
        // A failed cursor reads zeros and empty strings and reports nothing left.
        EXPECT_EQ(reader->readInt(false), 0) << c.what;
        EXPECT_EQ(reader->readFloat(), 0.0f) << c.what;
        EXPECT_EQ(reader->readUTF8(), "") << c.what;
        // Some cases stop with bytes unread, yet zero is reported, so a loop over the remaining
        // bytes ends.
        EXPECT_EQ(reader->getBytesLeft(), 0) << c.what;
    }

    // 31 zero bits is the longest run a value can have.
    ccb::CCBReader* reader = readerOver(brBytes({0, 0, 0, 0x80, 0, 0, 0, 0}));
    // Three zero bytes and seven zero bits make a run of 31; the one and 31 more zeros give 2 to
    // the power 31, less one.
    EXPECT_EQ(reader->readInt(false), 2147483647);
    EXPECT_FALSE(reader->hasFailed());
}

} // namespace
} // namespace corvid::test
