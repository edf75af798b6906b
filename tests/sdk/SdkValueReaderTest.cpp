/*
 * Pins down how QZValueReader turns loosely typed values into integers and how it parses JSON into
 * cc::Value trees. The first test feeds a table of values to toInt32 and then probes the ends of
 * the 64-bit range. The other two parse text, read the result back through the typed accessors,
 * and try input that must be refused. The tests share no state, so each can run alone.
 */
#include "sdk/QZValueReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qz::QZValueReader;

namespace {

struct SdkIntCase {
    const char* what;
    cc::Value value;
    int32_t expected;
};

} // namespace

TEST(SdkValueReader, IntegerRuleForNumbersTextsAndOtherTypes)
{
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    // Text is read as blanks, one optional sign, then digits up to the first other character. So
    // "1e3" gives 1, while "- 1" gives 0 because no digit follows the sign.
    const SdkIntCase cases[] = {
        { "integer", cc::Value(5), 5 },
        { "negative real truncates toward zero", cc::Value(-7.9), -7 },
        { "huge real saturates", cc::Value(1e30), max },
        { "huge negative real saturates", cc::Value(-1e30), min },
        { "NaN", cc::Value(std::nan("")), 0 },
        { "text with blanks, sign and trailing letters", cc::Value("  -12abc"), -12 },
        { "plus sign", cc::Value("+42"), 42 },
        { "text past 32 bits", cc::Value("99999999999"), max },
        { "negative text past 32 bits", cc::Value("-99999999999"), min },
        { "text past 64 bits", cc::Value("123456789012345678901234567890"), max },
        { "minimum as text", cc::Value("-2147483648"), min },
        { "no digits", cc::Value("abc"), 0 },
        { "empty text", cc::Value(""), 0 },
        { "blank between sign and digits", cc::Value("- 1"), 0 },
        { "exponent is not read", cc::Value("1e3"), 1 },
        { "true", cc::Value(true), 1 },
        { "none", cc::Value(), 0 },
        { "object", cc::Value(cc::ValueMap { { "a", cc::Value(1) } }), 0 },
        { "array", cc::Value(cc::ValueVector { cc::Value(3) }), 0 },
    };
    for (const SdkIntCase& c : cases)
        EXPECT_EQ(QZValueReader::toInt32(c.value), c.expected) << c.what;

    // One step past either end yields that end: 9223372036854775808 stays at the maximum instead
    // of wrapping to a negative number.
    EXPECT_EQ(QZValueReader::textToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(QZValueReader::textToInt64("9223372036854775808"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(QZValueReader::textToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(QZValueReader::textToInt64("-9223372036854775809"), std::numeric_limits<int64_t>::min());
    // Casting a double this large to int64_t is undefined in C++, so the range has to be checked
    // before the conversion.
    EXPECT_EQ(QZValueReader::toInt64(cc::Value(1e300)), std::numeric_limits<int64_t>::max());
}

TEST(SdkValueReader, JsonNullsAreDroppedAndTypesAreChecked)
{
    cc::Value v;
    ASSERT_TRUE(QZValueReader::parseJson(R"({"a": null, "b": [1, null, "x", null], "c": {"d": null, "e": 2.5},
                                             "big": 1099511627776, "f": false})",
                                         false, &v));
    const cc::ValueMap* root = QZValueReader::object(v);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count("a"), 0u);
    const cc::ValueVector* b = QZValueReader::arrayAt(root, "b");
    ASSERT_NE(b, nullptr);
    // Dropping a null closes the gap it leaves: "x" moves from index 2 in the text to index 1
    // here.
    ASSERT_EQ(b->size(), 2u);
    EXPECT_EQ((*b)[0].asInt(), 1);
    EXPECT_EQ((*b)[1].asString(), "x");
    const cc::ValueMap* c = QZValueReader::objectAt(root, "c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size(), 1u);
    // 1099511627776 is 2 to the power 40, too large for a 32-bit integer, so it is read back as a
    // double.
    EXPECT_EQ(QZValueReader::member(root, "big")->asDouble(), 1099511627776.0);
    EXPECT_EQ(QZValueReader::member(root, "f")->getType(), cc::Value::Type::BOOLEAN);

    // Wrong types read as absent.
    EXPECT_EQ(QZValueReader::objectAt(root, "b"), nullptr);
    EXPECT_EQ(QZValueReader::arrayAt(root, "c"), nullptr);
    EXPECT_EQ(QZValueReader::objectAt(nullptr, "c"), nullptr);
}

TEST(SdkValueReader, ScalarsNonJsonAndDeepNesting)
{
    cc::Value v;
    EXPECT_TRUE(QZValueReader::parseJson("-1", true, &v));
    EXPECT_EQ(v.asInt(), -1);
    // With the second argument false a lone scalar is refused, and the -1 left in v by the
    // previous parse is cleared as well.
    EXPECT_FALSE(QZValueReader::parseJson("-1", false, &v));
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(QZValueReader::parseJson("[1]", false, &v));
    EXPECT_TRUE(QZValueReader::parseJson("null", true, &v));
    EXPECT_TRUE(v.isNull());

    for (const char* bad : { "", "<html>", "{\"a\":", "{} trailing", "\xff\xfe" })
        EXPECT_FALSE(QZValueReader::parseJson(bad, true, &v)) << bad;

    // The depth limit is inclusive: kMaxDepth nested arrays parse, one more is refused.
    std::string deep(QZValueReader::kMaxDepth + 1, '[');
    deep += std::string(QZValueReader::kMaxDepth + 1, ']');
    EXPECT_FALSE(QZValueReader::parseJson(deep, true, &v));
    std::string fits(QZValueReader::kMaxDepth, '[');
    fits += std::string(QZValueReader::kMaxDepth, ']');
    EXPECT_TRUE(QZValueReader::parseJson(fits, true, &v));
}
