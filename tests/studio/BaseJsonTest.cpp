// The editor documents' JSON parse (iterative, with a nesting limit) and
// the typed accessors over its values.

#include "base/RapidJson.h"
#include "studio/DictionaryHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using ccs::DictionaryHelper;

namespace {

// Feeds hand-built text to the JSON parse and reads the values back through the typed accessors.
// The parse tests look at three results together: the return value, the state of the document and
// the error text. The accessor tests share a fixture that parses one sample document afresh for
// each test, and they pass defaults such as -1 or "def" that differ from the stored values, so a
// fallback can be told from a real read. The helper is a process-wide instance that the last test
// destroys, so a pointer to it must not be kept from one test to the next.
std::string baseNested(int depth, const char* open, const char* close)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += "1";
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// Each member sets up one case: "big" and "u64" do not fit an int, "one" and "str" look like true
// without being a JSON boolean, "n" is present but null, and "dup" occurs twice with different
// values.
const char kBaseDoc[] = R"({"i": 3, "f": 2.5, "big": 1e12, "neg": -7.9, "u64": 18446744073709551615,
    "t": true, "fl": false, "one": 1, "str": "true", "n": null,
    "arr": [1, null, "x", 2.5], "obj": {"k": 1}, "dup": 1, "dup": 2})";

class BaseJsonDoc : public ::testing::Test {
protected:
    // The length leaves out the terminating zero byte, which would otherwise count as text after
    // the document. A failure here is fatal, so the test body does not run on an empty document.
    void SetUp() override { ASSERT_TRUE(cc::parseJsonDocument(doc, kBaseDoc, sizeof(kBaseDoc) - 1)); }

    // Fetched anew for each test, because the fixture is constructed per test.
    DictionaryHelper* h = DictionaryHelper::getInstance();
    rapidjson::Document doc;
};

} // namespace

TEST(BaseJsonParse, RefusesNestingPastTheLimitWithoutRecursing)
{
    struct Case {
        int depth;
        const char* open;
        const char* close;
        bool parses;
    };
    // The first two rows pin the boundary: the limit itself parses and one more level does not.
    // The third shows that objects count as levels just as arrays do.
    const Case cases[] = {
        {int(cc::kJsonNestingLimit), "[", "]", true},
        {int(cc::kJsonNestingLimit) + 1, "[", "]", false},
        {int(cc::kJsonNestingLimit) + 1, "{\"a\":", "}", false},
        // Deep enough to overflow the stack of a parser that recurses per level.
        {100000, "[", "]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // A depth of 2 with brackets gives "[[1]]", so the innermost value is a number and adds no
        // level of its own.
        const std::string text = baseNested(c.depth, c.open, c.close);
        rapidjson::Document doc;
        std::string error;
        EXPECT_EQ(cc::parseJsonDocument(doc, text, &error), c.parses);
        if (c.parses) {
            EXPECT_TRUE(doc.IsArray());
        } else {
            // A refused text must not leave a partly built tree behind.
            EXPECT_TRUE(doc.IsNull());
            // The limit is spelled out as a number here, so this text has to follow if
            // kJsonNestingLimit changes.
            EXPECT_NE(error.find("nested deeper than 512"), std::string::npos) << error;
        }
    }
}

TEST(BaseJsonParse, ReadsExactlyTheGivenBytes)
{
    // The same document and error string serve all the calls below, so each parse also has to
    // replace what the one before it left.
    rapidjson::Document doc;
    std::string error;
    // The length ends the text; what follows in memory is not read.
    const char text[] = "{\"a\": [1, 2]}garbage";
    // The object is exactly 13 bytes long, with its closing brace at offset 12.
    ASSERT_TRUE(cc::parseJsonDocument(doc, text, 13, &error)) << error;
    EXPECT_EQ(doc["a"].Size(), 2u);

    // Now the whole literal is given, and the first byte after the object, the "g" at offset 13,
    // is the one reported.
    EXPECT_FALSE(cc::parseJsonDocument(doc, text, sizeof(text) - 1, &error));
    EXPECT_TRUE(doc.IsNull());
    EXPECT_NE(error.find("at byte 13"), std::string::npos) << error;

    // Eleven bytes end after the "2", so both the array and the object are still open.
    EXPECT_FALSE(cc::parseJsonDocument(doc, "{\"a\": [1, 2]", 11, &error));
    EXPECT_FALSE(cc::parseJsonDocument(doc, nullptr, 0, &error));
    // The explicit length of 5 keeps the zero byte inside the string; without it the text would
    // end after the "a". A raw control character is not allowed in a JSON string.
    EXPECT_FALSE(cc::parseJsonDocument(doc, std::string("\"a\0b\"", 5), &error));
}

TEST_F(BaseJsonDoc, ScalarGettersCheckTheTypeBeforeReading)
{
    // An array as root has no members, so look-ups by key must give the default and not touch it
    // as an object.
    const rapidjson::Value& arr = doc["arr"];
    struct IntCase {
        const rapidjson::Value* root;
        const char* key;
        int expected;
    };
    // Numbers are cut toward zero, so -7.9 gives -7, and those too large are clamped: 1e12 gives
    // INT_MAX. Text, null, booleans and arrays are not converted. Of two members with the same key
    // the first counts, so "dup" gives 1.
    const IntCase ints[] = {
        {&doc, "i", 3},          {&doc, "neg", -7},        {&doc, "big", INT_MAX}, {&doc, "u64", INT_MAX},
        {&doc, "str", -1},       {&doc, "n", -1},          {&doc, "missing", -1},  {&doc, "arr", -1},
        {&doc, "t", -1},         {&arr, "i", -1},          {&doc["n"], "i", -1},   {&doc, "dup", 1},
        {&doc, nullptr, -1},
    };
    // The message replaces a null key, since streaming a null char pointer is undefined.
    for (const IntCase& c : ints)
        EXPECT_EQ(h->getIntValue_json(*c.root, c.key, -1), c.expected) << (c.key ? c.key : "(null key)");

    struct FloatCase {
        const char* key;
        float expected;
    };
    // 18446744073709551615 has no exact float, but the literal and the parsed value round to the
    // same one, so plain equality holds.
    const FloatCase floats[] = {{"i", 3.0f}, {"f", 2.5f}, {"u64", 18446744073709551615.0f}, {"str", -1.0f},
                                {"n", -1.0f}, {"t", -1.0f}, {"obj", -1.0f}, {"missing", -1.0f}};
    for (const FloatCase& c : floats)
        EXPECT_EQ(h->getFloatValue_json(doc, c.key, -1.0f), c.expected) << c.key;
    EXPECT_EQ(h->getFloatValue_json(arr, "f", -1.0f), -1.0f);

    // Only JSON true is true; missing and null give the default.
    struct BoolCase {
        const char* key;
        bool expected;
    };
    // The default is true, so a false result proves that the member itself decided it: a number, a
    // string or an object is false and not the default.
    const BoolCase bools[] = {{"t", true},  {"fl", false}, {"one", false},    {"str", false},
                              {"obj", false}, {"n", true},  {"missing", true}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(h->getBooleanValue_json(doc, c.key, true), c.expected) << c.key;
    EXPECT_TRUE(h->getBooleanValue_json(arr, "t", true));

    EXPECT_STREQ(h->getStringValue_json(doc, "str"), "true");
    EXPECT_STREQ(h->getStringValue_json(doc, "i", "def"), "def");
    EXPECT_STREQ(h->getStringValue_json(doc, "n", "def"), "def");
    // With no default given the result is a null pointer, so callers must check it before building
    // a string.
    EXPECT_EQ(h->getStringValue_json(doc, "missing"), nullptr);
    EXPECT_STREQ(h->getStringValue_json(arr, "str", "def"), "def");

    // Null elements count too, which makes 4. An object or a string has no array count, whatever
    // its size.
    EXPECT_EQ(h->getArrayCount_json(doc, "arr", -1), 4);
    EXPECT_EQ(h->getArrayCount_json(doc, "obj", -1), -1);
    EXPECT_EQ(h->getArrayCount_json(doc, "str", -1), -1);
    EXPECT_EQ(h->getArrayCount_json(doc, "missing", -1), -1);
    EXPECT_EQ(h->getArrayCount_json(arr, "arr", -1), -1);
}

TEST_F(BaseJsonDoc, ElementLookUpsCheckTheIndex)
{
    // Comparing addresses tells a failed look-up, which returns this shared value, from a null
    // that is stored in the document.
    const rapidjson::Value& null = DictionaryHelper::nullValue();
    EXPECT_TRUE(h->getSubDictionary_json(doc, "obj").IsObject());
    EXPECT_EQ(&h->getSubDictionary_json(doc, "missing"), &null);
    EXPECT_EQ(&h->getSubDictionary_json(doc["arr"], "k"), &null);
    EXPECT_TRUE(h->getSubDictionary_json(doc, "n").IsNull());

    // Three routes lead to the same element: by key and index, by the older array name, and by
    // index on the array itself.
    EXPECT_STREQ(h->getSubDictionary_json(doc, "arr", 2).GetString(), "x");
    EXPECT_STREQ(h->getDictionaryFromArray_json(doc, "arr", 2).GetString(), "x");
    EXPECT_STREQ(h->getSubDictionary_json(doc["arr"], 2).GetString(), "x");
    // 4 is the first index past the end of the four elements.
    for (int idx : {-1, 4, 1000}) {
        EXPECT_EQ(&h->getSubDictionary_json(doc, "arr", idx), &null) << idx;
        EXPECT_EQ(&h->getSubDictionary_json(doc["arr"], idx), &null) << idx;
    }
    EXPECT_EQ(&h->getSubDictionary_json(doc, "obj", 0), &null);
    EXPECT_EQ(&h->getSubDictionary_json(doc, 0), &null);
    EXPECT_EQ(&h->getSubDictionary_json(doc, "missing", 0), &null);

    EXPECT_EQ(h->getFloatValueFromArray_json(doc, "arr", 0, -1.0f), 1.0f);
    EXPECT_EQ(h->getFloatValueFromArray_json(doc, "arr", 3, -1.0f), 2.5f);
    // Index 1 holds null and 2 holds text, so they fail on type; 4 and -1 fail on range.
    for (int idx : {1, 2, 4, -1})
        EXPECT_EQ(h->getFloatValueFromArray_json(doc, "arr", idx, -1.0f), -1.0f) << idx;
    EXPECT_EQ(h->getFloatValueFromArray_json(doc, "obj", 0, -1.0f), -1.0f);
    EXPECT_STREQ(h->getStringValueFromArray_json(doc, "arr", 2, "def"), "x");
    for (int idx : {0, 1, 4})
        EXPECT_STREQ(h->getStringValueFromArray_json(doc, "arr", idx, "def"), "def") << idx;
}

TEST_F(BaseJsonDoc, ExistenceChecks)
{
    const rapidjson::Value& arr = doc["arr"];
    // Without a key or index the question is whether the value itself is something other than
    // null.
    EXPECT_TRUE(h->checkObjectExist_json(doc));
    EXPECT_FALSE(h->checkObjectExist_json(doc["n"]));
    // A member holding null exists.
    EXPECT_TRUE(h->checkObjectExist_json(doc, "n"));
    EXPECT_FALSE(h->checkObjectExist_json(doc, "missing"));
    EXPECT_FALSE(h->checkObjectExist_json(arr, "i"));

    struct IndexCase {
        const rapidjson::Value* root;
        int idx;
        bool expected;
    };
    // An index applies only to an array root. Asking an object or null for element 0 gives false.
    const IndexCase cases[] = {{&arr, 0, true},  {&arr, 3, true},  {&arr, 4, false},
                               {&arr, -1, false}, {&doc, 0, false}, {&doc["n"], 0, false}};
    for (const IndexCase& c : cases)
        EXPECT_EQ(h->checkObjectExist_json(*c.root, c.idx), c.expected) << c.idx;
}

TEST(BaseJsonText, MissingTextNeverBuildsFromNull)
{
    // Constructing a std::string from a null pointer is undefined, so null text falls back to the
    // default, and a null default to empty text.
    EXPECT_EQ(DictionaryHelper::toString(nullptr), "");
    EXPECT_EQ(DictionaryHelper::toString(nullptr, nullptr), "");
    EXPECT_EQ(DictionaryHelper::toString(nullptr, "def"), "def");
    EXPECT_EQ(DictionaryHelper::toString("text", "def"), "text");
}

TEST(BaseJsonHelper, OneInstanceUntilDestroyed)
{
    DictionaryHelper* first = DictionaryHelper::getInstance();
    EXPECT_EQ(DictionaryHelper::getInstance(), first);
    // The pointer in first must not be used from here on. It is not compared with second either,
    // since a new object may get the same address.
    DictionaryHelper::destroyInstance();
    DictionaryHelper* second = DictionaryHelper::getInstance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(DictionaryHelper::getInstance(), second);
}
