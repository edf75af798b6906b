// Reading zip archives made by the zip tool, from memory and from disk
// (tests/fixtures/compression/make.sh makes them).

#include "base/ZipUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;

namespace {

// A failed read is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The test then goes on with an empty string and normally stops at its own check that the
// archive opened. Even empty.zip passes here, since an archive without entries still has an end
// record.
std::string compressionFixture(const std::string& name)
{
    std::string bytes = readFile(fixture("compression/" + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// The archive is built over the caller's bytes. Callers pass a named string declared before the
// returned pointer, so the string is destroyed after the archive; keep that order, and do not pass
// a temporary.
std::unique_ptr<cc::ZipFile> open(const std::string& bytes)
{
    return std::unique_ptr<cc::ZipFile>(cc::ZipFile::createWithBuffer(bytes.data(), bytes.size()));
}

// Reads an entry; nullopt-like: `found` false when getFileData gives null.
struct Entry {
    bool found;
    ssize_t size;
    std::string bytes;
};

// Goes through getFileData and turns its malloc-style buffer into a string, so the tests need not
// free anything. The size is reported as getFileData left it, also when the entry is not found.
Entry read(cc::ZipFile& zip, const std::string& name)
{
    // The starting value is one no test expects, so a size of 0 after a failed read proves that
    // getFileData wrote the output itself.
    ssize_t size = 12345;
    unsigned char* data = zip.getFileData(name, &size);
    // The size is used as a length only when there is data; on null the string stays empty
    // whatever the size says. The copy must be made before the free below, which does nothing for
    // null.
    Entry e{data != nullptr, size, data ? std::string(reinterpret_cast<char*>(data), size_t(size)) : ""};
    std::free(data);
    return e;
}

// Collects the names in archive order by calling getFirstFilename once and then getNextFilename
// until an empty name comes back. The limit of 1000 names ends the loop if a damaged archive keeps
// producing names.
std::vector<std::string> walk(cc::ZipFile& zip)
{
    std::vector<std::string> names;
    for (std::string n = zip.getFirstFilename(); !n.empty() && names.size() < 1000; n = zip.getNextFilename())
        names.push_back(n);
    return names;
}

// The entries every test archive of make.sh holds.
std::map<std::string, std::string> expectedEntries()
{
    // The two Lua texts are 11 bytes each, the size the filter test checks. The map iterates in
    // name order, so scripts/sample.txt comes last, and the first test relies on that when it asks
    // for the current entry.
    return {{"a/x.lua", "return \"x\"\n"},
            {"b/y.lua", "return \"y\"\n"},
            {"scripts/sample.txt", compressionFixture("sample.txt")}};
}

// Reads a little-endian number of up to four bytes by starting at the highest byte and shifting
// down to the lowest. The bytes 50 4b 03 04 give 0x04034b50. The caller must make sure that at +
// bytes lies inside the string, as nothing is checked here.
uint32_t le(const std::string& s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

// Offset of an entry's data, found by walking the local headers.
size_t entryDataOffset(const std::string& zip, const std::string& name)
{
    size_t at = 0;
    // A local header has 30 fixed bytes, then the name, the extra field and the data. The loop
    // ends at the first other signature, which is where the central directory begins, or when
    // fewer than 30 bytes remain.
    while (at + 30 <= zip.size() && le(zip, at, 4) == 0x04034b50) {
        const size_t nameLength = le(zip, at + 26, 2);
        const size_t extraLength = le(zip, at + 28, 2);
        const size_t data = at + 30 + nameLength + extraLength;
        if (zip.compare(at + 30, nameLength, name) == 0)
            return data;
        // Steps over the data by the compressed size at offset 18. With a 7-byte name, no extra
        // field and 11 stored bytes, a header at 0 has its data at 37 and the next header is at
        // 48. This works only while the local headers carry the real sizes.
        at = data + le(zip, at + 18, 4);
    }
    ADD_FAILURE() << name << " not found";
    return 0;
}

} // namespace

TEST(ZipFile, ListsAndReadsStoredAndDeflatedArchives)
{
    const auto expected = expectedEntries();
    for (const char* archive : {"stored.zip", "deflated.zip"}) {
        SCOPED_TRACE(archive);
        const std::string bytes = compressionFixture(archive);
        LogCapture log;
        auto zip = open(bytes);
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(walk(*zip), (std::vector<std::string>{"a/x.lua", "b/y.lua", "scripts/sample.txt"}));
        for (const auto& [name, contents] : expected) {
            Entry e = read(*zip, name);
            ASSERT_TRUE(e.found) << name;
            EXPECT_EQ(e.size, ssize_t(contents.size()));
            EXPECT_EQ(e.bytes, contents);
        }

        // The current entry is the last one read.
        std::string name;
        // Reading moves the archive's current entry, so after the loop getCurrentFileInfo must
        // describe the last name in map order, with its real size and the method the archive was
        // made with.
        unz_file_info info;
        EXPECT_EQ(zip->getCurrentFileInfo(&name, &info), UNZ_OK);
        EXPECT_EQ(name, "scripts/sample.txt");
        EXPECT_EQ(info.uncompressed_size, expected.at(name).size());
        EXPECT_EQ(info.compression_method, std::string(archive) == "stored.zip" ? 0u : unsigned(Z_DEFLATED));
        EXPECT_TRUE(log.lines().empty());
    }
}

// A read in the middle of a walk seeks to the entry by name. Here that is the entry the walk
// stands on, so getNextFilename must still go on to the following one.
TEST(ZipFile, ReadingEachNameDuringTheWalkKeepsTheWalkGoing)
{
    const std::string bytes = compressionFixture("deflated.zip");
    auto zip = open(bytes);
    ASSERT_NE(zip, nullptr);
    const auto expected = expectedEntries();
    std::vector<std::string> names;
    for (std::string n = zip->getFirstFilename(); !n.empty(); n = zip->getNextFilename()) {
        names.push_back(n);
        EXPECT_EQ(read(*zip, n).bytes, expected.at(n));
        // Has to be an ASSERT: if a read threw the walk back to the start, the loop would never
        // end. With three entries in the archive, a tenth name can only mean repetition.
        ASSERT_LT(names.size(), 10u);
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST(ZipFile, FilterIndexesOnlyNamesWithThePrefix)
{
    const std::string bytes = compressionFixture("filter.zip");
    auto zip = open(bytes);
    ASSERT_NE(zip, nullptr);

    struct Case {
        const char* filter;
        bool x; // a/x.lua readable
        bool y; // b/y.lua readable
    };
    // The filter is a plain, case-sensitive prefix. It need not end at a slash, so "b" finds
    // b/y.lua, and a whole name matches itself. One character too many, as in a/x.luax, matches
    // nothing, and the empty filter lets both names through.
    const Case cases[] = {
        {"a/", true, false}, {"b", false, true},       {"a/x.lua", true, false},
        {"a/x.luax", false, false}, {"A/", false, false}, {"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Each call replaces the filter before it on the same archive: the empty filter comes
        // right after "A/", which hid both entries, and must bring them back. Matching no entry
        // still counts as success.
        ASSERT_TRUE(zip->setFilter(c.filter));
        Entry x = read(*zip, "a/x.lua");
        Entry y = read(*zip, "b/y.lua");
        EXPECT_EQ(x.found, c.x);
        EXPECT_EQ(y.found, c.y);
        EXPECT_EQ(x.size, c.x ? 11 : 0);
        EXPECT_EQ(y.size, c.y ? 11 : 0);
        // The walk ignores the filter.
        EXPECT_EQ(walk(*zip), (std::vector<std::string>{"a/x.lua", "b/y.lua"}));
    }
}

TEST(ZipFile, EmptyArchiveAndMissingEntries)
{
    const std::string empty = compressionFixture("empty.zip");
    auto zip = open(empty);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->getFirstFilename(), "");
    EXPECT_EQ(zip->getNextFilename(), "");
    EXPECT_FALSE(read(*zip, "a/x.lua").found);
    // The old text shows that a failed call clears the name instead of leaving the previous one.
    // The null info pointer has to be accepted too.
    std::string name = "stale";
    EXPECT_NE(zip->getCurrentFileInfo(&name, nullptr), UNZ_OK);
    EXPECT_EQ(name, "");
    EXPECT_TRUE(zip->setFilter("a/"));

    const std::string bytes = compressionFixture("deflated.zip");
    auto full = open(bytes);
    ASSERT_NE(full, nullptr);
    // Near misses that an exact lookup must refuse: the empty name, an absent entry, the beginning
    // of a real name, a real name in other letter case, and a folder that only occurs as part of a
    // name.
    for (const char* missing : {"", "c/z.lua", "a/x", "A/X.LUA", "scripts/"}) {
        SCOPED_TRACE(missing);
        Entry e = read(*full, missing);
        EXPECT_FALSE(e.found);
        EXPECT_EQ(e.size, 0);
    }
    // The size output is optional.
    unsigned char* data = full->getFileData("a/x.lua", nullptr);
    EXPECT_NE(data, nullptr);
    std::free(data);
}

TEST(ZipFile, NamesLongerThan255BytesAreKeptWhole)
{
    const std::string bytes = compressionFixture("longname.zip");
    auto zip = open(bytes);
    ASSERT_NE(zip, nullptr);
    // The name has 100 + 1 + 100 + 1 + 100 = 302 bytes, so a fixed buffer of 256 would cut it. The
    // filter below is 201 bytes long and has to match inside the uncut name.
    const std::string name = std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    EXPECT_EQ(walk(*zip), std::vector<std::string>{name});
    EXPECT_EQ(read(*zip, name).bytes, "deep\n");
    ASSERT_TRUE(zip->setFilter(std::string(100, 'd') + "/" + std::string(100, 'e')));
    EXPECT_TRUE(read(*zip, name).found);
}

TEST(ZipFile, EntryWithWrongDataIsRefused)
{
    // Stored data with one bit flipped: only the CRC can tell.
    std::string stored = compressionFixture("stored.zip");
    // The offset counts from the start of the entry's data, so the headers stay intact and the
    // archive still opens. The sample has to be longer than 1000 bytes, and its deflated form
    // longer than 2000, or the flip would land outside the entry.
    stored[entryDataOffset(stored, "scripts/sample.txt") + 1000] ^= 0x04;
    // Deflated data with one bit flipped: a data error or a CRC mismatch.
    std::string deflated = compressionFixture("deflated.zip");
    deflated[entryDataOffset(deflated, "scripts/sample.txt") + 2000] ^= 0x10;

    struct Case {
        const char* what;
        std::string* bytes;
        const char* logText;
    };
    // The deflated case looks only for the entry name in the log, because the flipped bit may show
    // up as a stream error or as a CRC mismatch, with different texts.
    const Case cases[] = {{"stored", &stored, "CRC mismatch in entry scripts/sample.txt"},
                          {"deflated", &deflated, "scripts/sample.txt"}};
    const auto expected = expectedEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto zip = open(*c.bytes);
        ASSERT_NE(zip, nullptr);
        LogCapture log;
        Entry e = read(*zip, "scripts/sample.txt");
        EXPECT_FALSE(e.found);
        EXPECT_EQ(e.size, 0);
        EXPECT_TRUE(log.contains(c.logText)) << (log.lines().empty() ? "" : log.lines()[0]);
        // The other entries are intact.
        EXPECT_EQ(read(*zip, "a/x.lua").bytes, expected.at("a/x.lua"));
    }
}

TEST(ZipFile, CentralDirectoryFieldsAreCheckedBeforeReading)
{
    // Patches the central-directory record of the stored 11-byte a/x.lua (its
    // local header keeps the truth); b/y.lua stays readable.
    struct Case {
        const char* what;
        size_t offset; // in the central-directory record
        std::string bytes;
        const char* logText;
    };
    // In a central-directory record the flags are at offset 8, the compressed size at 20 and the
    // uncompressed size at 24, all little-endian. The bytes 00 00 00 40 make 0x40000000, or 1 GB;
    // they need the explicit length 4 because a C string would end at the first zero. Bit 0 of the
    // flags marks encryption.
    const Case cases[] = {
        {"4 GB uncompressed", 24, "\xff\xff\xff\xff", "implausible size"},
        {"1 GB compressed", 20, std::string("\0\0\0\x40", 4), "implausible size"},
        {"encrypted flag", 8, "\x01", "encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = compressionFixture("filter.zip");
        // The first record found belongs to a/x.lua, the first entry of the archive. The patch
        // replaces as many bytes as it writes, so nothing moves and the offsets in the end record
        // remain right.
        const size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        bytes.replace(central + c.offset, c.bytes.size(), c.bytes);
        auto zip = open(bytes);
        ASSERT_NE(zip, nullptr);
        LogCapture log;
        EXPECT_FALSE(read(*zip, "a/x.lua").found);
        EXPECT_TRUE(log.contains(c.logText)) << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_TRUE(read(*zip, "b/y.lua").found);
    }
}

TEST(ZipFile, UnreadableArchivesGiveNull)
{
    const std::string zip = compressionFixture("deflated.zip");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The end record is 22 bytes long when the archive has no comment. The third case removes just
    // that; the last keeps it but leaves only 10 bytes of the first directory record, so the end
    // record points at a directory that is no longer whole.
    const Case cases[] = {
        {"plain text", "this is not a zip archive, only some text"},
        {"first half", zip.substr(0, zip.size() / 2)},
        {"end record missing", zip.substr(0, zip.size() - 22)},
        {"central directory cut", zip.substr(0, zip.find("PK\x01\x02") + 10) + zip.substr(zip.size() - 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(open(c.bytes), nullptr);
        EXPECT_TRUE(log.contains("ZipFile:"));
    }
    LogCapture log;
    EXPECT_EQ(cc::ZipFile::createWithBuffer(nullptr, 100), nullptr);
    EXPECT_EQ(cc::ZipFile::createWithBuffer(zip.data(), 0), nullptr);
    // One line for each of the two calls above: a null buffer with a length, and a real buffer
    // with length 0.
    EXPECT_EQ(log.lines().size(), 2u);

    // An object that never opened an archive must answer with failure values. Its setFilter gives
    // false, unlike that of an opened archive without entries, which gives true.
    cc::ZipFile unopened;
    EXPECT_FALSE(unopened.setFilter(""));
    EXPECT_FALSE(read(unopened, "a/x.lua").found);
    EXPECT_EQ(unopened.getFirstFilename(), "");
}

TEST(ZipFile, OpensArchiveFilesFromDisk)
{
    std::unique_ptr<cc::ZipFile> zip(cc::ZipFile::createFromFile(fixture("compression/deflated.zip")));
    ASSERT_NE(zip, nullptr);
    const auto expected = expectedEntries();
    EXPECT_EQ(walk(*zip).size(), 3u);
    EXPECT_EQ(read(*zip, "scripts/sample.txt").bytes, expected.at("scripts/sample.txt"));
    ASSERT_TRUE(zip->setFilter("b/"));
    EXPECT_FALSE(read(*zip, "a/x.lua").found);

    std::unique_ptr<cc::ZipFile> empty(cc::ZipFile::createFromFile(fixture("compression/empty.zip")));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getFirstFilename(), "");

    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("bad.zip"), "PK\x03\x04 not really");
    // Four ways to fail: no such file, a folder, a file that starts like a zip but has no end
    // record, and an empty path. Each must give null and a log line.
    for (const std::string& path : {dir.file("missing.zip"), dir.path(), dir.file("bad.zip"), std::string()}) {
        SCOPED_TRACE(path);
        LogCapture log;
        EXPECT_EQ(cc::ZipFile::createFromFile(path), nullptr);
        EXPECT_TRUE(log.contains("ZipFile:"));
    }
}

// Archives made by zip -Z bzip2 and python3's zipfile (make_methods.sh):
// an entry in bzip2 or lzma is refused by name and method, never handed
// back as its compressed bytes; the stored and deflated entries beside it
// still read.
TEST(ZipFile, EntriesInAMethodOtherThanStoredOrDeflateAreRefusedByMethod)
{
    const struct {
        const char* archive;
        const char* other; // the entry beside main, in a method we read
        const char* otherText;
        int method;
        const char* methodText;
    } cases[] = {
        {"bzip2-main.zip", "util", "return { loaded_util = true }\n", 12, "compressed with bzip2 (method 12)"},
        {"lzma-main.zip", "util", "return { loaded_util = true }\n", 14, "compressed with lzma (method 14)"},
        {"bzip2-zip-tool.zip", "helper", "return 42\n", 12, "compressed with bzip2 (method 12)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string bytes = compressionFixture(c.archive);
        auto zip = open(bytes);
        ASSERT_NE(zip, nullptr);
        // The method can be asked for even when the entry cannot be read, and -1 stands for an
        // unknown name. Method 0 is a real answer, stored, so callers must not treat it as a
        // failure.
        EXPECT_EQ(zip->getEntryMethod("main"), c.method);
        EXPECT_EQ(zip->getEntryMethod("absent"), -1);
        LogCapture log;
        Entry e = read(*zip, "main");
        EXPECT_FALSE(e.found);
        EXPECT_EQ(e.size, 0);
        EXPECT_TRUE(log.contains(std::string("ZipFile: entry main is ") + c.methodText)) << log.lines().size();
        EXPECT_TRUE(log.contains("pack the archive again with deflate or stored entries"));
        EXPECT_EQ(read(*zip, c.other).bytes, c.otherText);
    }
    EXPECT_TRUE(cc::ZipUtils::isSupportedZipMethod(0));
    EXPECT_TRUE(cc::ZipUtils::isSupportedZipMethod(8));
    for (unsigned method : {1u, 6u, 9u, 12u, 14u, 93u, 95u, 98u, 65535u})
        EXPECT_FALSE(cc::ZipUtils::isSupportedZipMethod(method)) << method;
    EXPECT_STREQ(cc::ZipUtils::zipMethodName(9), "deflate64");
    EXPECT_STREQ(cc::ZipUtils::zipMethodName(77), "an unknown method");
}

TEST(ZipFile, FuzzedArchivesFailOrGiveTheOriginalBytes)
{
    const auto expected = expectedEntries();
    // The fixed seed makes the generator repeat the same numbers, so a variant named in a failure
    // can be produced again.
    std::mt19937 random(1143);
    int refused = 0, readBack = 0;
    for (const char* archive : {"deflated.zip", "stored.zip"}) {
        const std::string original = compressionFixture(archive);
        for (int i = 0; i < 200; ++i) {
            std::string bytes = original;
            if (i % 2 == 0) {
                // The new length is at most one byte short of the original, so an even variant is
                // always really cut.
                bytes.resize(std::uniform_int_distribution<size_t>(0, original.size() - 1)(random));
            } else {
                // Flip bits, mostly in the headers and directory where the
                // structure lives.
                const int flips = 1 + int(random() % 3);
                for (int f = 0; f < flips; ++f) {
                    // About half of the flips fall in the last 200 bytes and the rest anywhere. An
                    // archive shorter than 200 bytes would make this subtraction wrap around. Two
                    // flips can hit the same bit and cancel out, which does no harm since original
                    // bytes are an accepted result.
                    size_t at = random() % 2 ? bytes.size() - 1 - random() % 200 : random() % bytes.size();
                    bytes[at] ^= char(1u << (random() % 8));
                }
            }
            SCOPED_TRACE(testing::Message() << archive << " variant " << i);
            LogCapture log;
            auto zip = open(bytes);
            if (!zip) {
                ++refused;
                EXPECT_FALSE(log.lines().empty());
                continue;
            }
            for (const std::string& name : walk(*zip)) {
                log.clear();
                ssize_t size = -1;
                unsigned char* data = zip->getFileData(name, &size);
                if (!data) {
                    ++refused;
                    EXPECT_EQ(size, 0);
                    continue;
                }
                std::string got(reinterpret_cast<char*>(data), size_t(size));
                std::free(data);
                ++readBack;
                auto it = expected.find(name);
                // A flip in the directory may change a name, and such an entry has no expected
                // text to compare. Under a known name, though, data that is handed out must be the
                // original.
                if (it != expected.end()) {
                    EXPECT_EQ(got, it->second) << name;
                }
            }
        }
    }
    // The counter takes in archives that did not open and entries that did not read. The two
    // bounds make sure the loop really saw both outcomes, so that a reader that refuses
    // everything, or nothing, would not pass.
    EXPECT_GT(refused, 100);
    EXPECT_GT(readBack, 10);
}
