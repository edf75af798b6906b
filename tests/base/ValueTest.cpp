// Value conversions, assignment, text dumps, and Data buffers.
#include "base/Data.h"
#include "base/Value.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace cc;

// Bytes are the integer's low eight bits: 300 gives 300 - 256 = 44, and -2.7 truncates to -2 and
// gives 254. For strings only "0" and exactly "false" are false, so "False" and even the empty
// string count as true. Containers convert to zero, false or empty text instead of failing.
TEST(Value, ConversionTable)
{
    struct Case {
        Value v;
        unsigned char byte;
        int i;
        float f;
        double d;
        bool b;
        const char* s;
    };
    const Case cases[] = {
        {Value(), 0, 0, 0.f, 0.0, false, ""},
        {Value((unsigned char)65), 65, 65, 65.f, 65.0, true, "A"},
        {Value(300), 44, 300, 300.f, 300.0, true, "300"},
        {Value(-12), 244, -12, -12.f, -12.0, true, "-12"},
        {Value(1.5f), 1, 1, 1.5f, 1.5, true, "1.5000000"},
        {Value(-2.7f), 254, -2, -2.7f, double(-2.7f), true, "-2.7000000"},
        {Value(1.5), 1, 1, 1.5f, 1.5, true, "1.5000000000000000"},
        {Value(true), 1, 1, 1.f, 1.0, true, "true"},
        {Value(false), 0, 0, 0.f, 0.0, false, "false"},
        {Value("3.99"), 3, 3, 3.99f, 3.99, true, "3.99"},
        {Value("abc"), 0, 0, 0.f, 0.0, true, "abc"},
        {Value("0"), 0, 0, 0.f, 0.0, false, "0"},
        {Value("false"), 0, 0, 0.f, 0.0, false, "false"},
        {Value("False"), 0, 0, 0.f, 0.0, true, "False"},
        {Value(""), 0, 0, 0.f, 0.0, true, ""},
        {Value("1.123456789"), 1, 1, 1.1234567f, 1.1234567, true, "1.123456789"},
        {Value(ValueVector{Value(1)}), 0, 0, 0.f, 0.0, false, ""},
        {Value(ValueMap{{"a", Value(1)}}), 0, 0, 0.f, 0.0, false, ""},
    };
    for (const Case& c : cases) {
        // Null, the empty string and both containers share an empty trace, so a failure there has
        // to be located by its expected values.
        SCOPED_TRACE(c.s);
        EXPECT_EQ(c.byte, c.v.asByte());
        EXPECT_EQ(c.i, c.v.asInt());
        EXPECT_FLOAT_EQ(c.f, c.v.asFloat());
        EXPECT_DOUBLE_EQ(c.d, c.v.asDouble());
        EXPECT_EQ(c.b, c.v.asBool());
        EXPECT_EQ(c.s, c.v.asString());
    }
}

// Casting an out-of-range or NaN floating value straight to int is undefined in C++, so the
// conversion has to handle these cases before it casts.
TEST(Value, OutOfRangeTruncationSaturatesAndNanGivesZero)
{
    EXPECT_EQ(INT_MAX, Value(1e30).asInt());
    EXPECT_EQ(INT_MIN, Value(-1e30f).asInt());
    EXPECT_EQ(0, Value(std::nan("")).asInt());
    EXPECT_EQ(0, Value(std::nanf("")).asByte());
}

TEST(Value, LargeFloatsPrintInFullFixedNotation)
{
    std::string s = Value(FLT_MAX).asString();
    // 39 digits, the point and seven decimals make 47 characters; DBL_MAX below has 309 digits
    // before the point, so a small fixed text buffer would not do.
    EXPECT_EQ("340282346638528859811704183484516925440.0000000", s);
    EXPECT_EQ(std::string::npos, Value(DBL_MAX).asString().find('e'));
}

// One variable passes through string, int, vector, float and string again, so storage of one kind
// is repeatedly replaced by another.
TEST(Value, AssignmentChangesTypeAndFreesThePrevious)
{
    Value v("text");
    v = 7;
    EXPECT_EQ(Value::Type::INTEGER, v.getType());
    EXPECT_EQ(7, v.asInt());
    v = ValueVector{Value(1), Value("x")};
    EXPECT_EQ(Value::Type::VECTOR, v.getType());
    v = 2.5f;
    EXPECT_EQ(Value::Type::FLOAT, v.getType());
    v = std::string("again");
    EXPECT_EQ("again", v.asString());
    v.clear();
    EXPECT_TRUE(v.isNull());
}

TEST(Value, CopiesAreDeepAndMovesEmptyTheSource)
{
    ValueMap inner{{"n", Value(1)}};
    Value a(ValueMap{{"inner", Value(inner)}, {"list", Value(ValueVector{Value(true)})}});
    Value b = a;
    // Writes two levels down in the copy; a shared inner map would make the next check read 2
    // instead of 1.
    b.asValueMap()["inner"].asValueMap()["n"] = 2;
    EXPECT_EQ(1, a.asValueMap().at("inner").asValueMap().at("n").asInt());
    EXPECT_NE(a, b);

    Value c = std::move(a);
    // A moved-from value is a proper null that can still be queried, not merely unspecified.
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ("\n\n", a.getDescription());
    EXPECT_EQ(Value::Type::MAP, c.getType());
}

TEST(Value, AssigningFromInsideItselfIsSafe)
{
    Value v(ValueVector{Value(ValueVector{Value(1), Value(2)}), Value("tail")});
    // The right-hand side lives inside the vector that this assignment replaces. The new content
    // must be secured before the old is freed, or the copy would read released memory.
    v = v.asValueVector()[0];
    ASSERT_EQ(Value::Type::VECTOR, v.getType());
    EXPECT_EQ(2u, v.asValueVector().size());
    // v is now the inner list {1, 2}, so element 1 is the number 2.
    v = v.asValueVector()[1];
    EXPECT_EQ(2, v.asInt());

    Value m(ValueMap{{"k", Value("deep")}});
    m = std::move(m.asValueMap()["k"]);
    EXPECT_EQ("deep", m.asString());

    Value w(ValueMap{{"list", Value(ValueVector{Value(3)})}});
    // Same hazard through the overload that takes a bare vector rather than a Value.
    w = w.asValueMap()["list"].asValueVector();
    EXPECT_EQ(3, w.asValueVector()[0].asInt());
}

TEST(Value, Descriptions)
{
    EXPECT_EQ("\n{\n\tfps: 60\n}\n", Value(ValueMap{{"fps", Value(60)}}).getDescription());
    EXPECT_EQ("\n[\n]\n", Value(ValueVector{}).getDescription());
    // Each nesting level adds one tab, and a nested container starts on a new line after its
    // "index: " prefix. The space after "1:" is therefore expected.
    EXPECT_EQ("\n[\n\t0: 1\n\t1: \n\t[\n\t\t0: x\n\t]\n]\n",
        Value(ValueVector{Value(1), Value(ValueVector{Value("x")})}).getDescription());
    EXPECT_EQ("\n{\n\t5: true\n}\n", Value(ValueMapIntKey{{5, Value(true)}}).getDescription());
    EXPECT_EQ("\n\n", Value().getDescription());
}

TEST(Data, CopyAndEmptiness)
{
    Data d;
    EXPECT_TRUE(d.isNull());
    const unsigned char bytes[] = {1, 2, 3};
    // Zero and negative lengths leave the buffer null even though the source pointer is valid.
    d.copy(bytes, 0);
    EXPECT_TRUE(d.isNull());
    d.copy(bytes, -4);
    EXPECT_TRUE(d.isNull());
    d.copy(bytes, 3);
    ASSERT_EQ(3, d.getSize());
    EXPECT_EQ(0, memcmp(bytes, d.getBytes(), 3));

    Data e = d;
    // Copying allocates a separate buffer, whereas the move below hands the existing one over and
    // leaves the source null.
    EXPECT_NE(d.getBytes(), e.getBytes());
    Data f = std::move(e);
    EXPECT_TRUE(e.isNull());
    EXPECT_EQ(3, f.getSize());
}

// Under AddressSanitizer a replaced buffer that is not freed is reported as a
// leak, so these tests fail there if the fault comes back.
TEST(Data, MoveAssignmentAndFastSetFreeTheReplacedBuffer)
{
    Data a;
    // fastSet takes over the pointer without copying, so the buffer comes from malloc and the test
    // must not free it.
    a.fastSet(static_cast<unsigned char*>(malloc(16)), 16);
    Data b;
    b.fastSet(static_cast<unsigned char*>(malloc(8)), 8);
    // The 16-byte buffer has to be freed here before the 8-byte one takes its place; the next
    // fastSet does the same to the 8-byte one.
    a = std::move(b);
    EXPECT_EQ(8, a.getSize());
    EXPECT_TRUE(b.isNull());
    a.fastSet(static_cast<unsigned char*>(malloc(4)), 4);
    EXPECT_EQ(4, a.getSize());
    // Self-move must leave the object as it is: freeing first and taking over afterwards would
    // lose the only buffer.
    a = std::move(a);
    EXPECT_EQ(4, a.getSize());
}
