// Damaged .ccbi documents: every truncation, bit flips, huge counts, long
// zero runs and out-of-range string indexes give a log line and no node,
// never a crash, an out-of-bounds read or a hang.

#include "BrTestSupport.h"

#include "builder/CCBAnimationManager.h"
#include "builder/NodeLoaderLibrary.h"

namespace corvid::test {
namespace {

class BrRobust : public BrTest {
protected:
    void SetUp() override
    {
        BrTest::SetUp();
        library = keep(ccb::NodeLoaderLibrary::createWithDefaultNodeLoaders());
    }

    // Reads the image with a fresh reader; the pool is drained afterwards so
    // that thousands of reads do not pile up.
    bool reads(const std::string& bytes)
    {
        auto* reader = new ccb::CCBReader(library);
        cc::Node* root = reader->readNodeGraphFromData(brData(bytes), nullptr, cc::Size(100, 100));
        const bool ok = root != nullptr;
        if (!ok) {
            EXPECT_EQ(reader->getAnimationManager()->getRootNode(), nullptr);
        }
        reader->release();
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        return ok;
    }

    ccb::NodeLoaderLibrary* library = nullptr;
};

TEST_F(BrRobust, EveryTruncationGivesNoNodeAndALogLine)
{
    for (const char* name : {"every_type.ccbi", "script.ccbi", "nested_parent.ccbi"}) {
        const std::string whole = corvid::test::readFile(fixture(std::string("builder/") + name));
        ASSERT_FALSE(whole.empty()) << name;
        ASSERT_TRUE(reads(whole)) << name;
        for (size_t n = 0; n < whole.size(); ++n) {
            LogCapture log;
            EXPECT_FALSE(reads(whole.substr(0, n))) << name << " cut at " << n;
            // Below 4 bytes there is no magic to check: no message.
            if (n >= 4) {
                EXPECT_FALSE(log.lines().empty()) << name << " cut at " << n;
            }
        }
    }
}

TEST_F(BrRobust, BitFlipsNeverCrashAndFailuresAreLogged)
{
    const std::string whole = corvid::test::readFile(fixture("builder/every_type.ccbi"));
    ASSERT_FALSE(whole.empty());
    int refused = 0;
    for (size_t i = 4; i < whole.size(); ++i) {
        for (int mask : {0x01, 0x10, 0x80, 0xFF}) {
            std::string bytes = whole;
            bytes[i] = char(bytes[i] ^ mask);
            LogCapture log;
            if (!reads(bytes)) {
                ++refused;
                EXPECT_FALSE(log.lines().empty()) << "byte " << i << " mask " << mask;
            }
        }
    }
    // Many flips break the stream; others only change a value.
    EXPECT_GT(refused, int(whole.size() / 2));
}

TEST_F(BrRobust, HugeCountsAndLongRunsAreRefusedBeforeAllocating)
{
    // Each document is complete up to the damaged field, which claims far
    // more than the bytes hold.
    python(R"(
head = b"ibcc" + uint(5) + b"\x00"
table = uint(1) + utf8("CCNode")
node_start = uint(0) + uint(0)  # class "CCNode", no outlet
docs = {
    "strings": head + uint(2**31 - 2) + utf8("a"),
    "sequences": head + table + uint(2**31 - 2) + b"\x00" * 8,
    "callbacks": head + table + uint(1) + b"\x00" + uint(0) + uint(0) + sint(-1) + uint(2**30) + b"\x00" * 8,
    "animated": head + table + uint(0) + sint(-1) + node_start + uint(2**31 - 2),
    "keyframes": head + table + uint(0) + sint(-1) + node_start + uint(1) + uint(0) + uint(1) + uint(0) + uint(0) + uint(2**31 - 2),
    "properties": head + table + uint(0) + sint(-1) + node_start + uint(0) + uint(2**31 - 2) + uint(3),
    "children": head + table + uint(0) + sint(-1) + node_start + uint(0) + uint(0) + uint(0) + uint(2**31 - 2),
    "zerorun_version": b"ibcc" + bytes(40),
    "zerorun_count": head + zero_run(32) + b"\x00" * 8,
    "string_index": head + table + uint(0) + sint(-1) + uint(7) + uint(0),
    "utf8_length": head + uint(1) + b"\xff\xff" + b"CCNode",
}
for name, data in docs.items():
    open(name + ".bin", "wb").write(data)
)");
    struct Case {
        const char* name;
        const char* logged;
    };
    const Case cases[] = {
        {"strings", "exceeds"},
        {"sequences", "exceeds"},
        {"callbacks", "exceeds"},
        {"animated", "exceeds"},
        {"keyframes", "exceeds"},
        {"properties", "past the end"},
        {"children", "exceeds"},
        {"zerorun_version", "zero run"},
        {"zerorun_count", "zero run"},
        {"string_index", "outside the table"},
        {"utf8_length", "ends early"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(reads(corvid::test::readFile(dir.file(std::string(c.name) + ".bin")))) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
}

} // namespace
} // namespace corvid::test
