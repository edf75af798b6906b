// Property lists: files written by Python's plistlib (XML and binary) read
// into the expected values, our XML output reads back identically and is
// accepted by plistlib, and damaged or hostile input (hand-built binary
// structures, bad XML, truncated and bit-flipped fixtures) gives an empty
// result and a log line.

#include "platform/FileUtils.h"
#include "platform/PropertyList.h"
#include "platform/HostPaths.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using cc::PropertyList;
using cc::Value;
using cc::ValueMap;
using cc::ValueVector;
using corvid::test::fixture;
using corvid::test::LogCapture;
using corvid::test::readFile;
using corvid::test::TempDir;
using corvid::test::writeFile;

namespace {

// The value starts out default-constructed and is returned even when the parse fails, so callers
// can check both the flag and that nothing was left in the value. `ok` is written only when the
// caller passes it, and a null `format` goes straight through to the parser.
Value parse(const std::string& bytes, bool* ok = nullptr, PropertyList::Format* format = nullptr)
{
    Value v;
    bool r = PropertyList::parse(bytes.data(), bytes.size(), &v, format);
    if (ok)
        *ok = r;
    return v;
}

// The values of SAMPLE in tests/fixtures/files/make_plists.py, as read:
// data and dates left out, integers beyond 32 bits as doubles.
ValueMap expectedSample()
{
    ValueMap m;
    m["string"] = Value("plain text");
    m["unicode"] = Value("h\u00e9llo <&> w\u00f6rld \u2713");
    m["emoji"] = Value("smile \U0001F600");
    m["empty"] = Value("");
    m["spaces"] = Value("  two\nlines\t");
    m["int"] = Value(42);
    m["zero"] = Value(0);
    m["negative"] = Value(-7);
    m["int32max"] = Value(2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int: a plain -2147483648
    // would be a wider type and would not select the int constructor.
    m["int32min"] = Value(-2147483647 - 1);
    // This is 2^40 + 5, too big for 32 bits but far below 2^53, so the double holds it exactly and
    // equality is a fair test.
    m["large"] = Value(1099511627781.0);
    m["largeNegative"] = Value(-1099511627776.0);
    // This is 2^63 + 2048, past the signed 64-bit range. Doubles of this size are 2048 apart, so
    // it is the first one above 2^63 and still compares exactly.
    m["uint64"] = Value(9223372036854777856.0);
    m["real"] = Value(1.5);
    m["pi"] = Value(3.141592653589793);
    m["negativeReal"] = Value(-0.25);
    m["tiny"] = Value(1e-300);
    m["yes"] = Value(true);
    m["no"] = Value(false);
    m["array"] = Value(ValueVector{Value(1), Value("two"), Value(3.25), Value(false),
                                   Value(ValueVector()), Value(ValueMap())});
    ValueMap level2;
    level2["deep"] = Value("yes");
    // Lists inside a list, with one and two items, check that nested arrays keep their grouping
    // and order instead of being flattened.
    level2["list"] = Value(ValueVector{Value(ValueVector{Value(1)}), Value(ValueVector{Value(2), Value(3)})});
    ValueMap level1;
    level1["level2"] = Value(level2);
    ValueMap nested;
    nested["level1"] = Value(level1);
    m["nested"] = Value(nested);
    m["sameA"] = Value("shared");
    m["sameB"] = Value("shared");
    return m;
}

// Compares in both directions: the first loop finds missing or different entries, the second finds
// extra ones. Failures are recorded without stopping, so one run shows every differing key. Only
// the top-level values get a separate type check; what lies inside nested maps and lists rests on
// the equality of Value.
void expectSameMap(const ValueMap& expected, const ValueMap& actual)
{
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto& kv : expected) {
        auto it = actual.find(kv.first);
        if (it == actual.end()) {
            ADD_FAILURE() << "missing key " << kv.first;
            // Without this skip the checks below would dereference the end iterator.
            continue;
        }
        // Checked apart from the value so that a number read in the wrong form, such as an int
        // where a double is expected, is reported as a type mismatch with its key.
        EXPECT_EQ(kv.second.getType(), it->second.getType()) << kv.first;
        EXPECT_TRUE(kv.second == it->second) << kv.first << ": expected" << kv.second.getDescription()
                                             << " got" << it->second.getDescription();
    }
    for (const auto& kv : actual)
        EXPECT_TRUE(expected.count(kv.first)) << "unexpected key " << kv.first;
}

// ------------------------------------------------------- binary builder

void putBE(std::string& out, uint64_t v, int n)
{
    // Most significant byte first: v = 0x0102 with n = 2 appends 01 then 02. Bytes above the n
    // lowest are dropped without notice, so the caller must choose a width that fits. With n = 0
    // nothing is written, which the zero offset size case relies on.
    for (int i = n - 1; i >= 0; --i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Settings for the end of a hand-built file. UINT64_MAX marks a field to be computed, which leaves
// 0 free as a deliberate wrong value. `refSize` is only recorded in the trailer: the object bytes
// passed to bplist must already hold references of that width.
struct Trailer {
    int offsetSize = 1;
    int refSize = 1;
    uint64_t numObjects = UINT64_MAX; // the real count unless overridden
    uint64_t top = 0;
    uint64_t tableOffset = UINT64_MAX; // the real offset unless overridden
};

// A "bplist00" file from raw object bytes, in order.
std::string bplist(const std::vector<std::string>& objects, Trailer t = Trailer())
{
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const auto& o : objects) {
        // Offsets count from the start of the file, header included, so the first object is at 8.
        offsets.push_back(out.size());
        out += o;
    }
    uint64_t table = out.size();
    for (uint64_t off : offsets)
        putBE(out, off, t.offsetSize);
    // The trailer takes 32 bytes: these six zeros, two one-byte sizes and three 8-byte numbers.
    // Other tests count back from the end of the file on that basis.
    out += std::string(6, '\0');
    out += static_cast<char>(t.offsetSize);
    out += static_cast<char>(t.refSize);
    // An override changes only the number stated here. The offset table written above still has
    // one entry for each real object, so the two can disagree on purpose.
    putBE(out, t.numObjects == UINT64_MAX ? objects.size() : t.numObjects, 8);
    putBE(out, t.top, 8);
    putBE(out, t.tableOffset == UINT64_MAX ? table : t.tableOffset, 8);
    return out;
}

// Takes ints so that values such as 0xA1, or an expression such as i + 1, can stand in the braces;
// a list of char would reject them as narrowing where char is signed.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// A chain of `depth` one-element arrays ending in an empty array, with
// 2-byte references and offsets.
std::string nestedArrays(int depth)
{
    std::vector<std::string> objects;
    // Object i refers to object i + 1, so a depth of 2 gives A1 0001, A1 0002 and the closing A0.
    // Each link takes 3 bytes, and object 83 would start at 8 + 3 * 83 = 257, which no longer fits
    // a one-byte offset; hence the 2-byte widths.
    for (int i = 0; i < depth; ++i) {
        std::string o = bytes({0xA1});
        putBE(o, static_cast<uint64_t>(i + 1), 2);
        objects.push_back(o);
    }
    objects.push_back(bytes({0xA0}));
    Trailer t;
    t.offsetSize = 2;
    t.refSize = 2;
    return bplist(objects, t);
}

// Follows the first element of each array and counts the steps. The final empty array is not
// counted, so the result for nestedArrays(n) is n again. It walks with a pointer into `v` and does
// not recurse.
int depthOf(const Value& v)
{
    int d = 0;
    const Value* cur = &v;
    while (cur->getType() == Value::Type::VECTOR && !cur->asValueVector().empty()) {
        cur = &cur->asValueVector()[0];
        ++d;
    }
    return d;
}

} // namespace

TEST(PropertyListTest, ReadsPlistlibFilesInBothForms)
{
    for (const char* name : {"files/sample-xml.plist", "files/sample-binary.plist"}) {
        SCOPED_TRACE(name);
        std::string bytes = readFile(fixture(name));
        ASSERT_FALSE(bytes.empty());
        bool ok = false;
        PropertyList::Format format;
        Value v = parse(bytes, &ok, &format);
        // Has to stop the test on failure: `format` has no initial value and is read just below.
        ASSERT_TRUE(ok);
        // The expected format comes from the file name, so a fixture added to this loop needs
        // "binary" in its name exactly when it is binary.
        EXPECT_EQ(std::string(name).find("binary") != std::string::npos ? PropertyList::Format::BINARY
                                                                      : PropertyList::Format::XML,
                  format);
        ASSERT_EQ(Value::Type::MAP, v.getType());
        expectSameMap(expectedSample(), v.asValueMap());
    }
}

TEST(PropertyListTest, FileUtilsReadsMapsAndVectorsAndRejectsTheOtherRoot)
{
    cc::FileUtils* fu = cc::FileUtils::getInstance();
    ASSERT_NE(nullptr, fu);
    expectSameMap(expectedSample(), fu->getValueMapFromFile(fixture("files/sample-binary.plist")));

    // Holds a string, an int, a map and a list, so that one comparison covers the order of the
    // items as well as nested containers in an array root.
    ValueVector expected{Value("first"), Value(2), Value(ValueMap{{"k", Value("v")}}),
                         Value(ValueVector{Value(true)})};
    for (const char* name : {"files/array-xml.plist", "files/array-binary.plist"}) {
        SCOPED_TRACE(name);
        ValueVector vec = fu->getValueVectorFromFile(fixture(name));
        EXPECT_TRUE(Value(expected) == Value(vec));
        // An array root is not a map.
        EXPECT_TRUE(fu->getValueMapFromFile(fixture(name)).empty());
        std::string bytes = readFile(fixture(name));
        // The root check must hold for data in memory too, not only when reading by path.
        EXPECT_TRUE(fu->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size())).empty());
    }
    EXPECT_TRUE(fu->getValueVectorFromFile(fixture("files/sample-xml.plist")).empty());
    std::string bytes = readFile(fixture("files/sample-xml.plist"));
    expectSameMap(expectedSample(), fu->getValueMapFromData(bytes.data(), static_cast<int>(bytes.size())));
    // Missing files are silent and empty.
    LogCapture log;
    // The log capture begins after the reads with the wrong root, so the check for silence covers
    // only these two lookups, one with a relative path and one with an absolute path.
    EXPECT_TRUE(fu->getValueMapFromFile("no/such/file.plist").empty());
    EXPECT_TRUE(fu->getValueVectorFromFile("/no/such/file.plist").empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST(PropertyListTest, FourByteBinaryRealsReadAsFloat)
{
    // dict {"f": 4-byte real 0.5f, "d": 8-byte real 0.1}
    std::vector<std::string> objects = {
        bytes({0xD2, 1, 2, 3, 4}),
        bytes({0x51, 'f'}),
        bytes({0x51, 'd'}),
        bytes({0x22, 0x3F, 0x00, 0x00, 0x00}),
        bytes({0x23, 0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}),
    };
    // In the dict object, 0xD2 means two entries, followed by all key references and then all
    // value references: keys 1 and 2, values 3 and 4. So "f" pairs with object 3, the 4-byte real
    // 0x3F000000, and "d" with object 4. No reference names the dict itself, which is object 0 and
    // the default top object.
    bool ok = false;
    Value v = parse(bplist(objects), &ok);
    ASSERT_TRUE(ok);
    // Refers into `v`, which has to outlive it.
    const ValueMap& m = v.asValueMap();
    EXPECT_EQ(Value::Type::FLOAT, m.at("f").getType());
    EXPECT_EQ(0.5f, m.at("f").asFloat());
    EXPECT_EQ(Value::Type::DOUBLE, m.at("d").getType());
    EXPECT_EQ(0.1, m.at("d").asDouble());
}

TEST(PropertyListTest, WrittenPlistReadsBackIdenticallyAndPlistlibAcceptsIt)
{
    ValueMap m;
    m["text"] = Value("a < b && c > d; caf\u00e9 \U0001F600");
    // An XML parser turns a raw CR LF into a single LF, so this text comes back whole only if the
    // writer escapes the carriage return.
    m["crlf"] = Value("line1\r\nline2\ttab");
    m["int"] = Value(-123456);
    m["max"] = Value(2147483647);
    m["double"] = Value(0.1);
    m["big"] = Value(1e300);
    // Since -0.0 == 0.0, comparing values cannot show a lost sign; the script below tests it with
    // copysign.
    m["negzero"] = Value(-0.0);
    m["yes"] = Value(true);
    m["no"] = Value(false);
    m["empty"] = Value("");
    m["list"] = Value(ValueVector{Value(1), Value("x"), Value(ValueVector()), Value(ValueMap())});
    ValueMap inner;
    inner["k&y"] = Value(2.5);
    m["nested"] = Value(inner);

    TempDir dir;
    std::string path = dir.file("out.plist");
    cc::FileUtils* fu = cc::FileUtils::getInstance();
    ASSERT_TRUE(fu->writeToFile(m, path));
    expectSameMap(m, fu->getValueMapFromFile(path));

    // Values without a plist form are left out; a float reads back as the
    // double of its shortest text.
    ValueMap extra = m;
    extra["byte"] = Value(static_cast<unsigned char>(7));
    extra["none"] = Value();
    extra["intkeys"] = Value(cc::ValueMapIntKey{{1, Value(1)}});
    // Widening 1.1f directly would give about 1.10000002384, not 1.1. The checks below expect
    // exactly 1.1 as a double, and also that narrowing it gives back the original float.
    extra["float"] = Value(1.1f);
    ASSERT_TRUE(fu->writeToFile(extra, path));
    ValueMap back = fu->getValueMapFromFile(path);
    EXPECT_EQ(0u, back.count("byte"));
    EXPECT_EQ(0u, back.count("none"));
    EXPECT_EQ(0u, back.count("intkeys"));
    ASSERT_EQ(1u, back.count("float"));
    EXPECT_EQ(Value::Type::DOUBLE, back["float"].getType());
    EXPECT_EQ(1.1, back["float"].asDouble());
    EXPECT_EQ(1.1f, back["float"].asFloat());
    // With the float gone, the rest must equal `m`, which shows that the values left out did not
    // disturb their neighbours.
    back.erase("float");
    expectSameMap(m, back);

    // plistlib reads the file into the same values.
    writeFile(dir.file("check.py"),
              "import math, plistlib, sys\n"
              "with open(sys.argv[1], 'rb') as f:\n"
              "    d = plistlib.load(f)\n"
              "expected = {\n"
              "  'text': 'a < b && c > d; caf\\u00e9 \\U0001F600',\n"
              "  'crlf': 'line1\\r\\nline2\\ttab',\n"
              "  'int': -123456, 'max': 2147483647, 'double': 0.1, 'big': 1e300,\n"
              "  'negzero': -0.0, 'yes': True, 'no': False, 'empty': '',\n"
              "  'list': [1, 'x', [], {}], 'nested': {'k&y': 2.5}, 'float': 1.1,\n"
              "}\n"
              "ok = d == expected and math.copysign(1, d['negzero']) < 0\n"
              "ok = ok and all(type(d[k]) is type(expected[k]) for k in expected)\n"
              "if not ok:\n"
              "    print(d)\n"
              "sys.exit(0 if ok else 1)\n");
    // The file now holds the second write, which is why the script expects a 'float' entry. It
    // also compares types, because in Python True == 1 and 1 == 1.0 would hide a bool or real
    // written as an integer. Needs python3 on the path.
    EXPECT_EQ(0, corvid::test::run("python3 " + dir.file("check.py") + " " + path));
}

// Strings and keys made only of whitespace: the values of WHITESPACE in
// tests/fixtures/files/make_plists.py.
ValueMap expectedWhitespace()
{
    // The keys differ only in which whitespace they hold. A reader that trimmed them would turn
    // them all into the empty key and lose entries, which the comparison reports as missing keys.
    ValueMap inner;
    inner["\t\t"] = Value(" \n");
    ValueMap m;
    m[" "] = Value("\t");
    m["\t"] = Value("\n");
    m["\n"] = Value(" ");
    m[" \t\n"] = Value("\n\n");
    m["list"] = Value(ValueVector{Value(" "), Value("\t"), Value("\n"), Value("  "), Value(inner)});
    return m;
}

TEST(PropertyListTest, WhitespaceOnlyStringsAndKeysSurviveEveryForm)
{
    // plistlib writes them raw in XML; both forms read back whole.
    for (const char* name : {"files/whitespace-xml.plist", "files/whitespace-binary.plist"}) {
        SCOPED_TRACE(name);
        bool ok = false;
        Value v = parse(readFile(fixture(name)), &ok);
        ASSERT_TRUE(ok);
        expectSameMap(expectedWhitespace(), v.asValueMap());
    }

    // What we write reads back the same, carriage returns included, and
    // plistlib reads the same values.
    ValueMap m = expectedWhitespace();
    // Written raw, this key would be read as a line feed and collide with the "\n" key already in
    // the map, and its value would shrink to " \n". It tests escaping in keys as well as in
    // strings.
    m["\r"] = Value(" \r\n");
    TempDir dir;
    std::string path = dir.file("ws.plist");
    ASSERT_TRUE(cc::FileUtils::getInstance()->writeToFile(m, path));
    expectSameMap(m, cc::FileUtils::getInstance()->getValueMapFromFile(path));
    writeFile(dir.file("check.py"),
              "import plistlib, sys\n"
              "with open(sys.argv[1], 'rb') as f:\n"
              "    d = plistlib.load(f)\n"
              "expected = {' ': '\\t', '\\t': '\\n', '\\n': ' ', ' \\t\\n': '\\n\\n', '\\r': ' \\r\\n',\n"
              "            'list': [' ', '\\t', '\\n', '  ', {'\\t\\t': ' \\n'}]}\n"
              "if d != expected:\n"
              "    print(repr(d))\n"
              "sys.exit(0 if d == expected else 1)\n");
    EXPECT_EQ(0, corvid::test::run("python3 " + dir.file("check.py") + " " + path));

    // Raw whitespace is kept only as the whole text of a string or key;
    // comments and CDATA sections stay as they are, and whitespace between
    // elements is still layout.
    const std::string head = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n";
    bool ok = false;
    // The "\r\n" string is expected as "\n", by the line-end rule of XML. The key inside the
    // comment must not count, or the key and value pairs after it would shift by one. The CDATA
    // space, the empty string and the padded " a " each keep exactly their own text.
    Value v = parse(head + "<dict>\n <key> </key>\r\n <string>\r\n</string>\n"
                           " <!-- <key> </key> -->\n <key>c</key> <string><![CDATA[ ]]></string>\n"
                           " <key>e</key> <string></string>\n <key>t</key> <string> a </string>\n"
                           "</dict>\n</plist>\n",
                    &ok);
    ASSERT_TRUE(ok);
    ValueMap expected;
    expected[" "] = Value("\n");
    expected["c"] = Value(" ");
    expected["e"] = Value("");
    expected["t"] = Value(" a ");
    expectSameMap(expected, v.asValueMap());
}

// Covers a target that cannot be opened and content that cannot be written. The directory count at
// the end uses ls -A, which lists dot files too, so a hidden temporary file would be noticed; the
// single entry allowed is keep.plist.
TEST(PropertyListTest, WriteFailuresAreReported)
{
    TempDir dir;
    cc::FileUtils* fu = cc::FileUtils::getInstance();
    ValueMap m{{"a", Value(1)}};
    LogCapture log;
    // A folder that does not exist.
    EXPECT_FALSE(fu->writeToFile(m, dir.file("missing/out.plist")));
    EXPECT_TRUE(log.contains("cannot"));

    // Text XML cannot carry: the old file stays as it was.
    std::string path = dir.file("keep.plist");
    ASSERT_TRUE(fu->writeToFile(m, path));
    // Taken after a successful write, as the baseline that the three refused writes must leave
    // untouched.
    std::string before = readFile(path);
    // XML 1.0 has no way to carry control characters such as 0x07, not even as a character
    // reference. The next two calls do the same with bytes that are not valid UTF-8 and with a
    // control character in a key instead of a value.
    EXPECT_FALSE(fu->writeToFile(ValueMap{{"bad", Value(std::string("bell\x07"))}}, path));
    EXPECT_FALSE(fu->writeToFile(ValueMap{{"bad", Value(std::string("\xff\xfe"))}}, path));
    EXPECT_FALSE(fu->writeToFile(ValueMap{{std::string("key\x01"), Value(1)}}, path));
    EXPECT_EQ(before, readFile(path));
    // No temporary files are left behind.
    EXPECT_EQ(0, corvid::test::run("test $(ls -A " + dir.path() + " | wc -l) -eq 1"));
}

TEST(PropertyListTest, HostileBinaryStructuresFailCleanly)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each of these trailers has one wrong field and is later paired with a single valid object,
    // 0x09 (true), so the trailer alone must cause the failure.
    Trailer badOffsetSize;
    badOffsetSize.offsetSize = 0;
    Trailer badRefSize;
    badRefSize.refSize = 9;
    Trailer tooManyObjects;
    // Multiplying such a count by the entry size, or reserving memory for it before checking it
    // against the file, is what this case is meant to catch.
    tooManyObjects.numObjects = 1ull << 40;
    Trailer topOutside;
    topOutside.top = 5;
    Trailer tableOutside;
    tableOutside.tableOffset = 1ull << 62;
    Trailer tableInHeader;
    // Offset 3 lies inside the file but within the 8-byte header, so a check against the file size
    // alone would accept it.
    tableInHeader.tableOffset = 3;
    Trailer noObjects;
    noObjects.numObjects = 0;

    // 0xA1 is an array with one reference, here to object 0, the array itself. The next two close
    // the loop through a second array and through a dict value; in the dict the key reference
    // comes first, then the value.
    std::vector<std::string> selfRef = {bytes({0xA1, 0x00})};
    std::vector<std::string> mutual = {bytes({0xA1, 0x01}), bytes({0xA1, 0x00})};
    std::vector<std::string> dictSelf = {bytes({0xD1, 0x01, 0x00}), bytes({0x51, 'k'})};
    std::vector<std::string> refOutside = {bytes({0xA1, 0x05})};
    // A low half of 0xF means that the count follows as an integer object: 0x11 is a 2-byte
    // integer, so the array claims 65535 references and has one.
    std::vector<std::string> countTooLarge = {bytes({0xAF, 0x11, 0xFF, 0xFF, 0x00})};
    // The length is 2^63 - 1, so adding it to a position overflows a signed 64-bit number.
    std::vector<std::string> hugeString = {
        bytes({0x5F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})};
    // In UTF-16 the count is doubled to 2^64 - 2 bytes. The text starts at offset 18, so an end
    // found by plain addition would wrap round to 16 and look as if it were inside the file.
    std::vector<std::string> hugeUtf16 = {
        bytes({0x6F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})};
    // The length after 0x5F must be an integer object (0x1n), but 0x25 is from the range of reals.
    std::vector<std::string> badLengthMarker = {bytes({0x5F, 0x25, 0x00})};
    std::vector<std::string> badInt = {bytes({0x15, 0, 0, 0, 0})};
    std::vector<std::string> badReal = {bytes({0x21, 0, 0})};
    // 0x13 promises 8 bytes and only two follow. The whole file is 44 bytes long, so reading on
    // would not leave it but would take the offset table and trailer as digits; objects have to
    // end where the table starts, here at 11.
    std::vector<std::string> truncatedInt = {bytes({0x13, 0, 0})};
    std::vector<std::string> unknownMarker = {bytes({0x70})};
    // Key and value both refer to object 1, an integer, and a key has to be a string.
    std::vector<std::string> intKey = {bytes({0xD1, 0x01, 0x01}), bytes({0x10, 0x01})};
    // The upper 8 bytes hold 1 and the lower 8 hold 0, which makes 2^64, the first value that does
    // not fit.
    std::vector<std::string> bigInt128 = {bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0})};

    // Each array holds the next one twice: 2^40 nodes if expanded.
    std::vector<std::string> laughs;
    // Object i holds object i + 1 twice, down to the string at index 40. There is no loop here, so
    // looking for cycles does not stop it; the work itself has to be limited. The file is only 203
    // bytes long.
    for (int i = 0; i < 40; ++i)
        laughs.push_back(bytes({0xA2, i + 1, i + 1}));
    laughs.push_back(bytes({0x51, 'x'}));

    // An offset that points into the offset table.
    std::string intoTable = bplist({bytes({0x09})});
    // The file is 42 bytes long, so the one table entry sits at index 42 - 32 - 1 = 9 and is set
    // to 9, its own position. Read as an object, that byte is 0x09, a valid true, so only a range
    // check can refuse it.
    intoTable[intoTable.size() - 32 - 1] = static_cast<char>(intoTable.size() - 32 - 1);

    // The last entry has enough zeros after its header for a full trailer, so it is not refused
    // merely for being short, as the header on its own is.
    const Case cases[] = {
        {"offset size 0", bplist({bytes({0x09})}, badOffsetSize)},
        {"reference size 9", bplist({bytes({0x09})}, badRefSize)},
        {"object count beyond the table", bplist({bytes({0x09})}, tooManyObjects)},
        {"no objects", bplist({bytes({0x09})}, noObjects)},
        {"top object outside", bplist({bytes({0x09})}, topOutside)},
        {"offset table outside", bplist({bytes({0x09})}, tableOutside)},
        {"offset table in the header", bplist({bytes({0x09})}, tableInHeader)},
        {"object offset into the table", intoTable},
        {"array holding itself", bplist(selfRef)},
        {"two arrays holding each other", bplist(mutual)},
        {"dict holding itself", bplist(dictSelf)},
        {"reference out of range", bplist(refOutside)},
        {"count larger than the file", bplist(countTooLarge)},
        {"ASCII length near 2^63", bplist(hugeString)},
        {"UTF-16 length near 2^63", bplist(hugeUtf16)},
        {"bad length marker", bplist(badLengthMarker)},
        {"32-byte integer", bplist(badInt)},
        {"2-byte real", bplist(badReal)},
        {"truncated integer", bplist(truncatedInt)},
        {"unknown marker", bplist(unknownMarker)},
        {"integer key", bplist(intKey)},
        {"128-bit integer beyond 64 bits", bplist(bigInt128)},
        {"shared arrays expanding to 2^40 nodes", bplist(laughs)},
        {"nesting deeper than the limit", nestedArrays(PropertyList::kMaxDepth + 10)},
        {"header only", std::string("bplist00")},
        {"other version", std::string("bplist15") + std::string(40, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that a message from an earlier one cannot satisfy the
        // check.
        LogCapture log;
        bool ok = true;
        Value v = parse(c.bytes, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(v.isNull());
        EXPECT_TRUE(log.contains("PropertyList")) << "no log line";
        // The same bytes go through the public entry point, where a failure shows only as an empty
        // map.
        EXPECT_TRUE(cc::FileUtils::getInstance()
                        ->getValueMapFromData(c.bytes.data(), static_cast<int>(c.bytes.size()))
                        .empty());
    }

    // Nesting just inside the limit is fine.
    bool ok = false;
    // kMaxDepth - 1 links plus the empty array at the end make exactly kMaxDepth arrays, so this
    // pins the limit from the accepted side.
    Value deep = parse(nestedArrays(PropertyList::kMaxDepth - 1), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(PropertyList::kMaxDepth - 1, depthOf(deep));
}

TEST(PropertyListTest, DamagedXmlFailsCleanly)
{
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Every one of the 200 arrays is closed again, so the text is well formed and only its depth
    // can be the reason for refusal.
    std::string deep = head;
    for (int i = 0; i < 200; ++i)
        deep += "<array>";
    for (int i = 0; i < 200; ++i)
        deep += "</array>";
    deep += "</plist>";
    // Most of these are well-formed XML that breaks a property list rule, so passing the XML
    // parser is not enough. Numbers must be used up to their last character: "12abc" and "1.5.5"
    // fail instead of giving 12 and 1.5.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not XML", "hello, world"},
        {"unclosed", head + "<dict><key>a</key><string>x</string>"},
        {"unknown element", head + "<dict><key>a</key><blob/></dict></plist>"},
        {"key without value", head + "<dict><key>a</key></dict></plist>"},
        {"value without key", head + "<dict><string>a</string></dict></plist>"},
        {"bad integer", head + "<integer>12abc</integer></plist>"},
        {"empty integer", head + "<integer></integer></plist>"},
        {"integer beyond 64 bits", head + "<integer>99999999999999999999999</integer></plist>"},
        {"bad real", head + "<real>1.5.5</real></plist>"},
        {"element in a string", head + "<string>a<b/>c</string></plist>"},
        {"empty plist", head + "</plist>"},
        {"two roots in plist", head + "<true/><false/></plist>"},
        {"nesting deeper than the parser allows", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        bool ok = true;
        Value v = parse(c.text, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(v.isNull());
        // Stricter than the binary test: the message must name damaged XML, even for input such as
        // "hello, world" that has no markup at all.
        EXPECT_TRUE(log.contains("PropertyList: damaged XML")) << "no log line";
    }
}

TEST(PropertyListTest, XmlDetails)
{
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    bool ok = false;
    // "x&lt;" and the CDATA text "<y>" join into "x<<y>". The hex integer is read despite the
    // spaces around it, giving 31. -2147483649 is one below the 32-bit minimum and so becomes a
    // double. The date is dropped together with its key, and the parse still succeeds.
    Value v = parse(head + "<dict><key>a&amp;b</key><string>x&lt;<![CDATA[<y>]]></string>"
                           "<key>h</key><integer> 0x1F </integer><key>n</key><integer>-2147483649</integer>"
                           "<key>inf</key><real>+infinity</real><key>e</key><real>1e3</real>"
                           "<key>d</key><date>2020-01-01T00:00:00Z</date></dict></plist>",
                    &ok);
    ASSERT_TRUE(ok);
    const ValueMap& m = v.asValueMap();
    EXPECT_EQ("x<<y>", m.at("a&b").asString());
    EXPECT_EQ(31, m.at("h").asInt());
    EXPECT_EQ(Value::Type::DOUBLE, m.at("n").getType());
    EXPECT_EQ(-2147483649.0, m.at("n").asDouble());
    EXPECT_TRUE(std::isinf(m.at("inf").asDouble()));
    EXPECT_EQ(1000.0, m.at("e").asDouble());
    EXPECT_EQ(0u, m.count("d"));
    // A bare root without the plist element, and a root without value form.
    v = parse("<array><true/></array>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Value(ValueVector{Value(true)}) == v);
    // A root that is valid but has no value form gives success with a null value, so a null result
    // alone does not mean failure; the returned flag has to be checked.
    v = parse(head + "<data>AAAA</data></plist>", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(v.isNull());
}

TEST(PropertyListTest, TruncatedAndBitFlippedFixturesNeverCrash)
{
    for (const char* name : {"files/sample-binary.plist", "files/sample-xml.plist", "files/array-binary.plist"}) {
        SCOPED_TRACE(name);
        const std::string original = readFile(fixture(name));
        ASSERT_FALSE(original.empty());
        const bool binary = original.compare(0, 6, "bplist") == 0;
        // Used only for the XML fixture; the binary ones never reach the comparison with it.
        const size_t plistEnd = original.rfind("</plist>");

        // Every truncation: a binary list loses its trailer, an XML one its
        // closing elements.
        for (size_t len = 0; len < original.size(); ++len) {
            // "</plist>" is 8 characters long, so from this length on the document is complete and
            // would rightly parse. Lengths start at 0, so empty input is covered as well.
            if (!binary && len >= plistEnd + 8)
                continue; // only the final newline is missing
            LogCapture log;
            bool ok = true;
            Value v = parse(original.substr(0, len), &ok);
            EXPECT_FALSE(ok) << "length " << len;
            EXPECT_TRUE(v.isNull());
            EXPECT_FALSE(log.lines().empty());
        }

        // Bit flips from a fixed seed: any outcome but a crash or an
        // out-of-bounds read (the sanitizer build checks that); a failure
        // always comes with an empty value and a log line.
        uint32_t seed = 12345;
        // A small generator kept in `seed`, so a failing round can be repeated exactly. The
        // arithmetic wraps at 32 bits, which is defined for unsigned types, and the low 8 bits are
        // dropped because they repeat soonest in such a generator. The seed is set again for each
        // fixture, so its flips do not depend on the ones before it.
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        // Keeps the loop honest: if the flips rarely broke anything, the checks inside the failure
        // branch would hardly run, and the final comparison would show it.
        int failures = 0;
        for (int round = 0; round < 3000; ++round) {
            std::string copy = original;
            int flips = 1 + static_cast<int>(next() % 4);
            for (int f = 0; f < flips; ++f) {
                size_t at = next() % copy.size();
                // Binary trailers and offset tables are small targets: aim
                // half of the flips at the last 64 bytes.
                if (binary && (next() & 1) && copy.size() > 64)
                    at = copy.size() - 64 + next() % 64;
                // Flips one bit, so the byte always changes. Two flips can land on the same bit
                // and cancel out, which is one reason why a successful parse is accepted.
                copy[at] = static_cast<char>(copy[at] ^ (1 << (next() % 8)));
            }
            LogCapture log;
            bool ok = true;
            Value v = parse(copy, &ok);
            if (!ok) {
                ++failures;
                EXPECT_TRUE(v.isNull());
                EXPECT_FALSE(log.lines().empty());
            }
        }
        // The flips do damage the structure often.
        EXPECT_GT(failures, 100);
    }
}
