// Compact binary JSON documents written by our Python writer
// (tests/fixtures/studio/compact_json.py): node kinds, types, names and
// values, and broken documents, which bindBuffer refuses before any reader
// walks them.

#include "base/Log.h"
#include "studio/CompactLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

using ccs::CompactLoader;
using ccs::stExpCompactNode;

namespace {

// Checks CompactLoader from two sides: what the nodes of an intact document report, and that
// bindBuffer turns down a damaged one. Small byte helpers edit copies of the fixtures at header
// offsets, or at record offsets that BaseSample collects from an intact file, and baseCompress
// turns an edited raw copy into its zlib form. The tests bind such a copy and read from
// getRootNode down through getChildren, passing the loader to the node calls that need it. A bound
// string has to stay alive and unmoved while its loader is in use, and it must be writable,
// because reading a value can change it.
std::string baseCompactFixture(const std::string& name)
{
    std::string bytes = corvid::test::readFile(corvid::test::fixture("studio/compact/" + name));
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

// Copying with memcpy lets the field lie at an offset that is not aligned for a uint32_t. The
// caller must make sure that four bytes exist from `at` on.
uint32_t baseGet32(const std::string& doc, size_t at)
{
    uint32_t v;
    std::memcpy(&v, doc.data() + at, 4);
    return v;
}

// Overwrites the field in place, so the document keeps its length and the recorded offsets stay
// valid for further edits.
void basePut32(std::string& doc, size_t at, uint32_t v)
{
    std::memcpy(&doc[at], &v, 4);
}

// The value is signed because an index in a record can be negative: -1 as the object index marks a
// scalar array element.
void basePut16(std::string& doc, size_t at, int16_t v)
{
    std::memcpy(&doc[at], &v, 2);
}

// The raw document with its data area stored as a zlib stream.
std::string baseCompress(const std::string& raw)
{
    // The 88 byte header holds the size of the uncompressed data at offset 64. It also sets how
    // much is read here, so it has to match the bytes that really follow the header.
    const uint32_t dataSize = baseGet32(raw, 64);
    // compressBound gives the worst case size. compress2 takes packedSize as the room available
    // and leaves the length it wrote there, which is why the tail is cut off below.
    uLongf packedSize = compressBound(dataSize);
    std::string packed(packedSize, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                        reinterpret_cast<const Bytef*>(raw.data() + 88), dataSize, 9),
              Z_OK);
    // The header goes over unchanged: offset 64 still states the inflated size, and the area
    // starts at 80 and 84 count from the start of the inflated data, so compression does not move
    // them.
    std::string doc = raw.substr(0, 88) + packed.substr(0, packedSize);
    basePut32(doc, 68, uint32_t(packedSize));
    return doc;
}

// Linear search by name among the direct children; the first match wins and nullptr means none.
// The result points into the loader's document, so it is good only as long as that stays bound.
// With a child count of 0 the children pointer is not touched.
const stExpCompactNode* baseChild(CompactLoader& loader, const stExpCompactNode* node, const std::string& name)
{
    const stExpCompactNode* children = node->getChildren(&loader);
    for (int i = 0; i < node->getChildCount(); ++i)
        if (name == children[i].getName(&loader))
            return &children[i];
    return nullptr;
}

// Visits every record under `node` by the readers' idiom; returns the
// number of records and checks that the walk stays within the depth limit.
int baseWalk(CompactLoader& loader, const stExpCompactNode* node, int depth = 1)
{
    // The expectation only records a failure, so the return below is what really ends the
    // recursion if a document is nested too deeply.
    EXPECT_LE(depth, CompactLoader::kMaxDepth);
    if (depth > CompactLoader::kMaxDepth)
        return 0;
    int type = node->getType(&loader);
    // Node types run from 0 to 6. An out of range type would mean that bindBuffer let an unchecked
    // type byte or letter through.
    EXPECT_TRUE(type >= 0 && type <= 6) << type;
    // getValue may clear a "null" text inside the buffer, so a walk can change the document it
    // reads.
    const char* value = node->getValue(&loader);
    const char* name = node->getName(&loader);
    EXPECT_TRUE(value && name);
    int records = 1;
    const int count = node->getChildCount();
    const stExpCompactNode* children = node->getChildren(&loader);
    // A positive count with no children would make the loop below step from a null pointer, so the
    // walk reports the failure and counts this record alone.
    if (count > 0 && !children) {
        ADD_FAILURE() << "a bound document has a child range outside its node area";
        return records;
    }
    for (int i = 0; i < count; ++i)
        records += baseWalk(loader, children + i, depth + 1);
    return records;
}

// The raw sample with the byte offset, in the file, of each record by path
// ("count", "child/x", "list/seven") and of the root's first attribute
// descriptor.
struct BaseSample {
    // The bytes of the file as read. They are never bound themselves, so each test that copies
    // them starts from an unchanged document.
    std::string raw;
    std::map<std::string, size_t> record;
    size_t rootAttrib0 = 0;
    uint32_t dataSize = 0;
    uint32_t nodeArea = 0;
    uint32_t stringPool = 0;

    BaseSample()
    {
        raw = baseCompactFixture("sample.csb");
        dataSize = baseGet32(raw, 64);
        nodeArea = baseGet32(raw, 80);
        stringPool = baseGet32(raw, 84);
        // The loader gets a copy it may write to. The copy ends with this constructor, so only
        // distances from its start are kept, not pointers.
        std::string copy = raw;
        CompactLoader loader;
        // On failure the record map stays empty, which the test using the sample checks before it
        // edits anything.
        if (!loader.bindBuffer(&copy[0], copy.size()))
            return;
        const char* base = copy.data();
        const stExpCompactNode* root = loader.getRootNode();
        // A raw document is read where it lies, so the distance from the start of the copy is also
        // the offset in the file, header included.
        record["root"] = size_t(reinterpret_cast<const char*>(root) - base);
        // The way from a record to its type letter: the object index picks an object descriptor,
        // and that leads to its attribute descriptors, of which this is number 0.
        rootAttrib0 = size_t(reinterpret_cast<const char*>(
                                 loader.getAttribDesc(loader.getObjectDesc(root->objectIndex), 0)) -
                             base);
        const stExpCompactNode* members = root->getChildren(&loader);
        for (int i = 0; i < root->getChildCount(); ++i) {
            const std::string name = members[i].getName(&loader);
            // Only two levels below the root are recorded. Siblings with the same name would share
            // one entry, the later one replacing the earlier.
            record[name] = size_t(reinterpret_cast<const char*>(&members[i]) - base);
            const stExpCompactNode* kids = members[i].getChildren(&loader);
            for (int k = 0; k < members[i].getChildCount(); ++k)
                record[name + "/" + kids[k].getName(&loader)] =
                    size_t(reinterpret_cast<const char*>(&kids[k]) - base);
        }
    }
};

const BaseSample& baseSample()
{
    // Built at the first call, so the fixture is read while a test is running and a failed
    // expectation is reported there.
    static const BaseSample sample;
    return sample;
}

} // namespace

TEST(BaseCompact, ReadsEveryKindOfNode)
{
    // The raw and the compressed file must give the same nodes, so both go through one set of
    // expectations.
    for (const char* file : {"sample.csb", "sample_zlib.csb"}) {
        SCOPED_TRACE(file);
        std::string doc = baseCompactFixture(file);
        CompactLoader loader;
        ASSERT_TRUE(loader.bindBuffer(&doc[0], doc.size()));
        const stExpCompactNode* root = loader.getRootNode();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getType(&loader), ccs::kCompactObject);
        // An object with an empty value text is named by its class.
        EXPECT_STREQ(root->getName(&loader), "Sample");
        // Stops the test on any other count, since the loop below indexes twelve children without
        // a further check.
        ASSERT_EQ(root->getChildCount(), 12);

        struct Member {
            const char* name;
            int type;
            const char* value;
            int children;
        };
        // Members are compared in document order. Numbers come back as text, and "null_text" is a
        // string whose stored text "null" reads as empty, unlike "missing", which has the null
        // type.
        const Member members[] = {
            {"name", ccs::kCompactString, "sample", 0},
            {"count", ccs::kCompactNumber, "3", 0},
            {"ratio", ccs::kCompactNumber, "0.25", 0},
            {"negative", ccs::kCompactNumber, "-12.5", 0},
            {"on", ccs::kCompactTrue, "1", 0},
            {"off", ccs::kCompactFalse, "0", 0},
            // Declared false, but only a leading "0" means false.
            {"false_text", ccs::kCompactTrue, "false", 0},
            {"missing", ccs::kCompactNull, "null", 0},
            {"null_text", ccs::kCompactString, "", 0},
            {"child", ccs::kCompactObject, "", 2},
            {"list", ccs::kCompactArray, "", 6},
            {"empty_list", ccs::kCompactArray, "", 0},
        };
        const stExpCompactNode* children = root->getChildren(&loader);
        for (int i = 0; i < 12; ++i) {
            const Member& m = members[i];
            SCOPED_TRACE(m.name);
            EXPECT_STREQ(children[i].getName(&loader), m.name);
            EXPECT_EQ(children[i].getType(&loader), m.type);
            EXPECT_STREQ(children[i].getValue(&loader), m.value);
            EXPECT_EQ(children[i].getChildCount(), m.children);
        }
        const stExpCompactNode* child = baseChild(loader, root, "child");
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(baseChild(loader, child, "y")->getValue(&loader), "2");

        // Array elements: objects named by class or value text, an array,
        // and scalars named by their own name field.
        const stExpCompactNode* list = baseChild(loader, root, "list");
        ASSERT_NE(list, nullptr);
        const stExpCompactNode* items = list->getChildren(&loader);
        struct Element {
            const char* name;
            int type;
            const char* value;
            int children;
        };
        // The first object has no value text and so takes its class name "list", while the second
        // uses "second" as both name and value. The nested array has neither.
        const Element elements[] = {
            {"list", ccs::kCompactObject, "", 1},
            {"second", ccs::kCompactObject, "second", 1},
            {"", ccs::kCompactArray, "", 2},
            {"seven", ccs::kCompactNumber, "7", 0},
            {"nothing", ccs::kCompactString, "", 0},
            {"off", ccs::kCompactFalse, "0", 0},
        };
        for (int i = 0; i < 6; ++i) {
            const Element& e = elements[i];
            SCOPED_TRACE(i);
            EXPECT_STREQ(items[i].getName(&loader), e.name);
            EXPECT_EQ(items[i].getType(&loader), e.type);
            EXPECT_STREQ(items[i].getValue(&loader), e.value);
            EXPECT_EQ(items[i].getChildCount(), e.children);
        }
        EXPECT_STREQ(items[1].getChildren(&loader)[0].getName(&loader), "id");
        EXPECT_STREQ(items[1].getChildren(&loader)[0].getValue(&loader), "1");
        EXPECT_STREQ(items[2].getChildren(&loader)[1].getValue(&loader), "2");
        // A scalar element's byte 4 is its type, not a child count.
        EXPECT_EQ(items[3].getChildren(&loader), nullptr);
    }
}

// Shows who owns the data area: a raw document stays in the caller's buffer, an inflated one
// belongs to the loader.
TEST(BaseCompact, RawDocumentsAreReadInPlaceAndInflatedOnesOwned)
{
    std::string raw = baseCompactFixture("sample.csb");
    std::string packed = baseCompactFixture("sample_zlib.csb");
    CompactLoader rawLoader;
    CompactLoader packedLoader;
    ASSERT_TRUE(rawLoader.bindBuffer(&raw[0], raw.size()));
    ASSERT_TRUE(packedLoader.bindBuffer(&packed[0], packed.size()));
    EXPECT_EQ(rawLoader.getDataArea(), raw.data() + 88);
    EXPECT_FALSE(rawLoader.ownsData());
    EXPECT_TRUE(packedLoader.ownsData());
    // Even with owned data the header still points into the caller's buffer, so that buffer is
    // needed after binding a compressed document too.
    EXPECT_EQ(packedLoader.getHeader(), reinterpret_cast<const ccs::CompactFileHeader*>(packed.data()));
    // Compared before any value is read: reading "null_text" on one side would clear its first
    // byte and make the two areas differ.
    EXPECT_EQ(std::memcmp(packedLoader.getDataArea(), raw.data() + 88, baseGet32(raw, 64)), 0);

    // A bound loader keeps its first binding.
    std::string other = baseCompactFixture("deep_512.csb");
    const stExpCompactNode* root = rawLoader.getRootNode();
    // The second call returns true although it binds nothing new, so the result alone does not
    // tell which document the loader holds.
    EXPECT_TRUE(rawLoader.bindBuffer(&other[0], other.size()));
    EXPECT_EQ(rawLoader.getRootNode(), root);
    EXPECT_EQ(rawLoader.getDataArea(), raw.data() + 88);
}

TEST(BaseCompact, NullStringIsClearedWhereItLies)
{
    std::string raw = baseCompactFixture("sample.csb");
    CompactLoader loader;
    ASSERT_TRUE(loader.bindBuffer(&raw[0], raw.size()));
    const stExpCompactNode* root = loader.getRootNode();
    const stExpCompactNode* text = baseChild(loader, root, "null_text");
    ASSERT_NE(text, nullptr);
    // Three parts make up the position in the file: the header, the start of the string pool
    // within the data area, and the value's offset within the pool.
    const uint32_t at = 88 + baseGet32(raw, 84) + text->valueOffset;
    // The explicit length of 5 takes in the closing NUL, which a plain literal would drop. This
    // check has to come before the first getValue.
    EXPECT_EQ(raw.compare(at, 5, std::string("null\0", 5)), 0);
    EXPECT_STREQ(text->getValue(&loader), "");
    // The rewrite landed in the caller's buffer: every later read is empty.
    EXPECT_EQ(raw[at], '\0');
    EXPECT_STREQ(text->getValue(&loader), "");
    EXPECT_EQ(text->getType(&loader), ccs::kCompactString);
    // A null value (type "N") keeps its text.
    EXPECT_STREQ(baseChild(loader, root, "missing")->getValue(&loader), "null");
}

TEST(BaseCompact, BrokenDocumentsAreRefused)
{
    const BaseSample& s = baseSample();
    ASSERT_FALSE(s.record.empty());
    // A missing path is reported as a failure and gives offset 0, so the edit still lands inside
    // the document.
    const auto rec = [&s](const char* path) {
        auto it = s.record.find(path);
        EXPECT_NE(it, s.record.end()) << path;
        return it == s.record.end() ? size_t(0) : it->second;
    };
    struct Case {
        const char* what;
        std::function<void(std::string&)> breakIt;
        // Also broken when the data area is then stored compressed.
        bool alsoCompressed;
    };
    // Edits that change the length or the stated size stay raw only, because baseCompress relies
    // on that size. An offset of 0xFFFFFFF0 also tries 32-bit wraparound: added to a pool start of
    // 100 it would give 84, which looks valid. The root turned into a scalar has its child count
    // of 12 read as a type, above the highest type, 6.
    const Case cases[] = {
        {"shorter than the header", [](std::string& d) { d.resize(87); }, false},
        {"empty", [](std::string& d) { d.clear(); }, false},
        {"raw data beyond the bytes present", [](std::string& d) { d.pop_back(); }, false},
        {"data size beyond the bytes present", [&](std::string& d) { basePut32(d, 64, s.dataSize + 1); }, false},
        {"area start beyond the data area", [&](std::string& d) { basePut32(d, 80, s.dataSize + 1); }, true},
        {"string pool beyond the data area", [&](std::string& d) { basePut32(d, 84, s.dataSize + 16); }, true},
        {"no room for the root", [&](std::string& d) { basePut32(d, 80, s.stringPool - 8); }, true},
        {"string pool without its last NUL", [&](std::string& d) { d[88 + s.dataSize - 1] = 'x'; }, true},
        {"root's children beyond the node area",
         [&](std::string& d) { basePut32(d, rec("root") + 12, s.stringPool - s.nodeArea); }, true},
        {"child count running past the node area", [&](std::string& d) { d[rec("list") + 4] = char(255); }, true},
        {"child offset pointing back at the root (a cycle)",
         [&](std::string& d) { basePut32(d, rec("child") + 12, 0); }, true},
        {"two containers sharing their children", [&](std::string& d) {
             // The empty list gets the child offset of "child" and a count of 2, so both
             // containers claim the same two records. The range itself is valid; only the double
             // use is wrong.
             basePut32(d, rec("empty_list") + 12, baseGet32(d, rec("child") + 12));
             d[rec("empty_list") + 4] = 2;
         }, true},
        {"object index outside the descriptor table", [&](std::string& d) { basePut16(d, rec("root"), 1000); }, true},
        {"root turned into a scalar element whose type byte is 12",
         [&](std::string& d) { basePut16(d, rec("root"), -1), basePut16(d, rec("root") + 2, 0); }, true},
        {"attribute index outside the attribute area", [&](std::string& d) { basePut16(d, rec("name") + 2, 30000); },
         true},
        {"unknown type letter", [&](std::string& d) { d[s.rootAttrib0] = 'Z'; }, true},
        {"value text outside the string pool", [&](std::string& d) { basePut32(d, rec("count") + 8, 0xFFFFFFF0u); },
         true},
        {"element name outside the string pool",
         [&](std::string& d) { basePut32(d, rec("list/seven") + 12, s.dataSize); }, true},
        {"scalar element typed as an object", [&](std::string& d) { d[rec("list/seven") + 4] = 3; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string doc = s.raw;
        c.breakIt(doc);
        std::vector<std::string> forms{doc};
        if (c.alsoCompressed)
            forms.push_back(baseCompress(doc));
        // A damaged area must be refused after inflating just as when read in place, so the checks
        // cannot depend on the form of the document.
        for (std::string& form : forms) {
            // A new capture for each form, so a line logged for an earlier one cannot satisfy the
            // check.
            corvid::test::LogCapture log;
            CompactLoader loader;
            EXPECT_FALSE(loader.bindBuffer(form.empty() ? nullptr : &form[0], form.size()));
            EXPECT_FALSE(loader.isBound());
            EXPECT_EQ(loader.getRootNode(), nullptr);
            EXPECT_TRUE(log.contains("compact document")) << "no log line";
        }
    }
    // The untouched sample binds in both forms.
    std::string intact = s.raw;
    // Also proves baseCompress itself: if its output never bound, the compressed cases above would
    // pass for the wrong reason.
    std::string packed = baseCompress(s.raw);
    CompactLoader a;
    CompactLoader b;
    EXPECT_TRUE(a.bindBuffer(&intact[0], intact.size()));
    EXPECT_TRUE(b.bindBuffer(&packed[0], packed.size()));
}

TEST(BaseCompact, CompressedStreamMustInflateToTheStatedSize)
{
    const std::string packed = baseCompactFixture("sample_zlib.csb");
    const uint32_t dataSize = baseGet32(packed, 64);
    const uint32_t packedSize = baseGet32(packed, 68);
    struct Case {
        const char* what;
        std::function<void(std::string&)> breakIt;
    };
    // Deflate expands by at most about 1032 to 1, so a stated size of 1100 times the stream can be
    // refused from the header alone. The damaged byte lies 6 into the stream, past the two byte
    // zlib header, so it hits the content and not the format mark.
    const Case cases[] = {
        {"stream cut short", [](std::string& d) { d.resize(d.size() - 1); }},
        {"stream inflating to less than stated", [&](std::string& d) { basePut32(d, 64, dataSize + 1); }},
        {"stream inflating to more than stated", [&](std::string& d) { basePut32(d, 64, dataSize - 1); }},
        {"stated size past the cap", [](std::string& d) { basePut32(d, 64, 0xFFFFFFFFu); }},
        {"stated size no stream this short can give",
         [&](std::string& d) { basePut32(d, 64, packedSize * 1100); }},
        {"stated size 0", [](std::string& d) { basePut32(d, 64, 0); }},
        {"damaged stream", [](std::string& d) { d[88 + 6] = char(d[88 + 6] ^ 0x5a); }},
        {"compressed size beyond the bytes present", [&](std::string& d) { basePut32(d, 68, packedSize + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string doc = packed;
        c.breakIt(doc);
        CompactLoader loader;
        EXPECT_FALSE(loader.bindBuffer(&doc[0], doc.size()));
        EXPECT_FALSE(loader.isBound());
    }
}

TEST(BaseCompact, DepthIsLimited)
{
    std::string deep = baseCompactFixture("deep_512.csb");
    CompactLoader loader;
    ASSERT_TRUE(loader.bindBuffer(&deep[0], deep.size()));
    // baseWalk returns 0 for anything below the depth limit, so the full count of 512 also shows
    // that no record was cut off.
    EXPECT_EQ(baseWalk(loader, loader.getRootNode()), 512);

    std::string deeper = baseCompactFixture("deep_513.csb");
    corvid::test::LogCapture log;
    CompactLoader refused;
    EXPECT_FALSE(refused.bindBuffer(&deeper[0], deeper.size()));
    EXPECT_TRUE(log.contains("nested deeper than 512"));
}

TEST(BaseCompact, DamagedCopiesBindOrFailButNeverReadOutside)
{
    // Taken from a bound intact copy; a failed bind gives 0, which the assertion below turns into
    // an early stop.
    const int sampleRecords = [] {
        std::string raw = baseCompactFixture("sample.csb");
        CompactLoader loader;
        return loader.bindBuffer(&raw[0], raw.size()) ? baseWalk(loader, loader.getRootNode()) : 0;
    }();
    // The root, its 12 members, 2 below "child", 6 in "list" and 1 + 1 + 2 below those elements
    // make 25.
    ASSERT_EQ(sampleRecords, 25);

    for (const char* file : {"sample.csb", "sample_zlib.csb"}) {
        SCOPED_TRACE(file);
        const std::string original = baseCompactFixture(file);
        // Every cut copy lacks part of its data area.
        for (size_t length = 0; length < original.size(); ++length) {
            std::string cut = original.substr(0, length);
            CompactLoader loader;
            EXPECT_FALSE(loader.bindBuffer(cut.empty() ? nullptr : &cut[0], cut.size())) << length;
        }
        // Flipped bits: whatever binds walks to the end inside the document.
        int bound = 0;
        for (size_t at = 0; at < original.size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                // Each flip starts from a new copy, so neither earlier flips nor texts cleared by
                // a walk add up.
                std::string copy = original;
                copy[at] = char(copy[at] ^ (1 << bit));
                CompactLoader loader;
                if (!loader.bindBuffer(&copy[0], copy.size()))
                    continue;
                ++bound;
                // A flip may shrink a child count and hide records, but since no two containers
                // may share children, the walk can never visit more than the intact sample has.
                EXPECT_LE(baseWalk(loader, loader.getRootNode()), sampleRecords) << at << " bit " << bit;
            }
        }
        // The 64 leading bytes are not read: their flips all still bind.
        EXPECT_GE(bound, 64 * 8);
    }
}
