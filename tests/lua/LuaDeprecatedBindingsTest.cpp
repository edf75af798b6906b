// The older global tables and label classes from Lua: CCPoint, CCRect,
// CCSize, CCArray, CCString, the kmGL matrix functions, tolua.cast with old
// class names, cc.LabelBMFont and cc.LabelTTF. Their manifest, the exact
// texts of wrong calls, hostile calls on every function, and behaviour
// checked against the engine objects behind them.
#include "LuaTestSupport.h"

#include "2d/text/LabelBMFont.h"
#include "2d/text/LabelTTF.h"
#include "2d/Sprite.h"
#include "platform/DeprecatedArray.h"
#include "platform/DeprecatedString.h"
#include "lua/LuaConversions.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

using namespace cc;

namespace {

// The tests run Lua chunks with run, which returns "" on success or else the error text, and read
// results with eval, which returns a value as text. Numbers and booleans are therefore compared as
// strings such as "3" and "true".
class DpcbDeprecatedTest : public corvid::test::LuaTest {
protected:
    // The base SetUp runs first, because L comes from the base fixture and is used right after it.
    void SetUp() override
    {
        corvid::test::LuaTest::SetUp();
        // lua_pushstring copies the characters, so the temporary string may go at the end of this
        // statement.
        lua_pushstring(L, corvid::test::fixture("bmfont/dejavu16.fnt").c_str());
        // Setting the global pops the path, which leaves the stack as it was. The label and
        // hostile-call tests use it as the font file of cc.LabelBMFont.
        lua_setglobal(L, "bmfont");
    }

    // The type-check text of a function: its first line and the line
    // naming the argument, the kind given and the kind expected.
    static std::string ferror(const std::string& function, int argument, const std::string& given, const std::string& expected)
    {
        // Positions count the receiver: in CCPoint:new('s') the class table is #1 and 's' is #2,
        // so ferror("new", 2, "string", "[no object]") gives "error in function 'new'.", then a
        // line saying argument #2 is 'string' and '[no object]' was expected. The line breaks and
        // the five spaces are part of the text compared.
        return "error in function '" + function + "'.\n     argument #" + std::to_string(argument) + " is '" + given + "'; '" +
               expected + "' expected.\n";
    }

    // The top of the director's model-view stack.
    static Mat4 modelView() { return Director::getInstance()->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW); }
};

} // namespace

// Every older table and label class with its base and exactly its
// functions; the global matrix functions; the maps the classes enter.
TEST_F(DpcbDeprecatedTest, ManifestOfTheOlderTablesAndLabels)
{
    // The functions of a class are one string of names separated by spaces. Adding or removing a
    // bound function means changing its row here.
    const struct {
        const char* type;
        const char* base;
        const char* functions;
    } manifest[] = {
        {"CCPoint", "tolua_commonclass", "new new_local .call"},
        {"CCRect", "tolua_commonclass", "new new_local .call"},
        {"CCSize", "tolua_commonclass", "new new_local .call"},
        {"CCArray", "tolua_commonclass",
         "create createWithObject createWithArray createWithCapacity createWithContentsOfFile count capacity indexOfObject "
         "objectAtIndex lastObject randomObject isEqualToArray containsObject addObject addObjectsFromArray insertObject "
         "removeLastObject removeObject removeObjectAtIndex removeObjectsInArray removeAllObjects fastRemoveObject "
         "fastRemoveObjectAtIndex exchangeObject exchangeObjectAtIndex reverseObjects reduceMemoryFootprint "
         "replaceObjectAtIndex"},
        {"CCString", "cc.Ref",
         "intValue uintValue floatValue doubleValue boolValue getCString length compare isEqual create createWithData "
         "createWithContentsOfFile"},
        {"cc.LabelBMFont", "cc.Node",
         "new create initWithString setString getString setFntFile getFntFile setAlignment setWidth "
         "setLineBreakWithoutSpace setOpacityModifyRGB isOpacityModifyRGB getLetter getBlendFunc setBlendFunc"},
        {"cc.LabelTTF", "cc.Node",
         "new create createWithFontDefinition initWithString initWithStringAndTextDefinition setString getString "
         "setFontName getFontName setFontSize getFontSize setDimensions getDimensions setHorizontalAlignment "
         "getHorizontalAlignment setVerticalAlignment getVerticalAlignment setTextDefinition getTextDefinition "
         "setFontFillColor enableShadow disableShadow enableStroke disableStroke setFlippedX setFlippedY getBlendFunc "
         "setBlendFunc"},
    };
    // The check is an EXPECT, so a class that differs does not hide the results of those after it.
    for (const auto& entry : manifest) {
        EXPECT_TRUE(classIs(entry.type, entry.base, entry.functions));
    }
    // The value tables are callable; the class tables are globals (the
    // labels in cc).
    for (const char* type : {"CCPoint", "CCRect", "CCSize"})
        EXPECT_EQ(eval("type(debug.getregistry()['" + std::string(type) + "']['.call'])"), "function") << type;
    // For tolua.type a class table is a plain "table", not its class name. This is why
    // CCArray.count(CCArray) is reported further down as given 'table'.
    EXPECT_EQ(eval("tolua.type(CCArray) .. ' ' .. tolua.type(CCString) .. ' ' .. tolua.type(cc.LabelTTF) .. ' ' .. "
                   "tolua.type(cc.LabelBMFont)"),
              "table table table table");
    // The four type names are joined without a separator, so one missing function would put "nil"
    // into the string and fail the comparison.
    EXPECT_EQ(eval("type(kmGLPushMatrix) .. type(kmGLPopMatrix) .. type(kmGLTranslatef) .. type(kmGLLoadMatrix)"),
              "functionfunctionfunctionfunction");
    // The array's base is a name no type is registered under.
    EXPECT_EQ(eval("debug.getregistry()['CCObject']"), "nil");
    // tolua_super is keyed by the metatable itself, not by the class name, so the registry is read
    // twice: once for CCArray's metatable and once for the table of its base names.
    EXPECT_EQ(eval("debug.getregistry().tolua_super[debug.getregistry().CCArray].CCObject"), "true");
    // The labels enter both maps; the older containers neither.
    EXPECT_EQ(g_luaType[typeid(LabelBMFont).name()], "cc.LabelBMFont");
    // g_luaType goes from the C++ type name to the Lua class name.
    EXPECT_EQ(g_luaType[typeid(LabelTTF).name()], "cc.LabelTTF");
    // g_typeCast goes from the short class name to the full one, the step a short name takes in
    // tolua.cast.
    EXPECT_EQ(g_typeCast["LabelTTF"], "cc.LabelTTF");
    // Absence is tested with count, since operator[] on a standard map would insert the very key
    // that should be missing.
    EXPECT_EQ(g_luaType.count(typeid(__Array).name()), 0u);
    EXPECT_EQ(g_luaType.count(typeid(__String).name()), 0u);
}

// Wrong calls raise the type-check texts, with the argument, the kind given
// and the kind expected; nil receivers the receiver text; the label classes
// their count texts.
TEST_F(DpcbDeprecatedTest, WrongCallsRaiseTheirTexts)
{
    // The context is made before the first label. As a local it ends with the test body, before
    // TearDown, so the label has to be given back inside the body.
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // Only l is retained. The array and the string last through the rows because nothing in this
    // test clears the autorelease pool.
    ASSERT_EQ(run("a = CCArray:create(); s = CCString:create('x'); l = cc.LabelTTF:create('t', 'DejaVu Sans', 12); l:retain()"), "");
    using corvid::test::countText;
    // The same words serve on both sides of the text: as the kind given when an argument is
    // absent, as in a:objectAtIndex(), and as the kind expected when there is one too many, as in
    // a:count(1). An explicit nil can be told apart from an absent argument: kmGLPopMatrix(nil) is
    // given 'nil'.
    const std::string no = "[no object]";
    // In CCPoint:new(1, 2, 3) the argument blamed is the 1 at #2, not the surplus 3, because the
    // form without values reports last. new_local(1, {}) reports the table at #3 instead. With a
    // dot, CCPoint.new(1, 2) puts the 1 in the class's place, so #1 is wrong.
    const struct {
        const char* code;
        // The label rows build this with countText, whose numbers are the count given and the
        // count expected, without the receiver. A right count with wrong kinds can raise the same
        // text: cc.LabelTTF:create('x', {}, 3) reports 3 given and 3 expected.
        std::string text;
    } cases[] = {
        // The value tables: the empty form is checked last.
        {"CCPoint:new('s')", ferror("new", 2, "string", no)},
        {"CCPoint:new(1, 2, 3)", ferror("new", 2, "number", no)},
        {"CCPoint.new(1, 2)", ferror("new", 1, "number", "CCPoint")},
        {"CCPoint:new_local(1, {})", ferror("new", 3, "table", "number")},
        {"CCSize:new(1)", ferror("new", 2, "number", no)},
        // CCArray: receivers, counts and kinds.
        {"CCArray.count(nil)", "invalid 'self' in function 'count'"},
        {"CCArray.objectAtIndex(nil, 0)", "invalid 'self' in function 'objectAtIndex'"},
        {"CCArray.count(cc.Node:create())", ferror("count", 1, "cc.Node", "CCArray")},
        {"CCArray.count(s)", ferror("count", 1, "CCString", "CCArray")},
        {"CCArray.count(CCArray)", ferror("count", 1, "table", "CCArray")},
        {"a:count(1)", ferror("count", 2, "number", no)},
        {"a:objectAtIndex('x')", ferror("objectAtIndex", 2, "string", "number")},
        {"a:objectAtIndex()", ferror("objectAtIndex", 2, no, "number")},
        {"a:addObject(5)", ferror("addObject", 2, "number", "cc.Ref")},
        {"a:addObjectsFromArray(s)", ferror("addObjectsFromArray", 2, "CCString", "CCArray")},
        {"a:insertObject(nil)", ferror("insertObject", 3, no, "number")},
        {"a:removeLastObject(1)", ferror("removeLastObject", 2, "number", "boolean")},
        {"a:removeObject(nil, true, 3)", ferror("removeObject", 4, "number", no)},
        {"a:replaceObjectAtIndex(0)", ferror("replaceObjectAtIndex", 3, no, "cc.Ref")},
        {"CCArray.create()", ferror("create", 1, no, "CCArray")},
        {"CCArray:create(1)", ferror("create", 2, "number", no)},
        {"CCString.create(CCArray, 'x')", ferror("create", 1, "table", "CCString")},
        {"CCArray:createWithCapacity()", ferror("createWithCapacity", 2, no, "number")},
        {"CCArray:createWithArray(s)", ferror("createWithArray", 2, "CCString", "CCArray")},
        // CCString.
        {"CCString.intValue(nil)", "invalid 'self' in function 'intValue'"},
        {"CCString.getCString(a)", ferror("getCString", 1, "CCArray", "CCString")},
        {"s:compare({})", ferror("compare", 2, "table", "string")},
        {"s:isEqual(5)", ferror("isEqual", 2, "number", "const CCObject")},
        {"CCString:createWithData('abc')", ferror("createWithData", 3, no, "number")},
        // The matrix functions.
        {"kmGLPushMatrix(1)", ferror("kmGLPushMatrix", 1, "number", no)},
        {"kmGLPopMatrix(nil)", ferror("kmGLPopMatrix", 1, "nil", no)},
        {"kmGLTranslatef(1, 2)", ferror("kmGLTranslatef", 3, no, "number")},
        {"kmGLTranslatef(1, 2, true)", ferror("kmGLTranslatef", 3, "boolean", "number")},
        {"kmGLLoadMatrix(5)", ferror("kmGLLoadMatrix", 1, "number", "table of numbers")},
        {"kmGLLoadMatrix({1, 2, 'x'})", ferror("kmGLLoadMatrix", 1, "table", "table of numbers")},
        // The label classes: count texts, receivers checked.
        {"cc.LabelBMFont:create('x')", countText(corvid::test::kOverloadCount, "cc.LabelBMFont:create", 1, 2)},
        {"cc.LabelBMFont:create('x', 'y', {})", countText(corvid::test::kOverloadCount, "cc.LabelBMFont:create", 3, 2)},
        {"cc.LabelTTF:create('x', {}, 3)", countText(corvid::test::kOverloadCount, "cc.LabelTTF:create", 3, 3)},
        {"cc.LabelTTF:createWithFontDefinition('x')",
         countText(corvid::test::kStaticCount, "cc.LabelTTF:createWithFontDefinition", 1, 2)},
        {"cc.LabelTTF:new(1)", countText(corvid::test::kMethodCount, "cc.LabelTTF:LabelTTF", 1, 0)},
        {"l:disableShadow(true, 2)", countText(corvid::test::kMethodCount, "cc.LabelTTF:disableShadow", 2, 0)},
        {"l:enableShadow({}, 1)", countText(corvid::test::kMethodCount, "cc.LabelTTF:enableShadow", 2, 3)},
        {"l:initWithString('a', 'b')", countText(corvid::test::kMethodCount, "cc.LabelTTF:initWithString", 2, 3)},
        {"l:setFontFillColor()", countText(corvid::test::kMethodCount, "cc.LabelTTF:setFontFillColor", 0, 1)},
        {"cc.LabelBMFont.setFntFile(cc.LabelBMFont:create())",
         countText(corvid::test::kMethodCount, "cc.LabelBMFont:setFntFile", 0, 1)},
        {"cc.LabelTTF.getString(nil)", "invalid 'self' in function 'lua_cc_LabelTTF_getString'"},
        {"cc.LabelTTF.getString(cc.Node:create())", "invalid 'self' in function 'lua_cc_LabelTTF_getString'"},
        {"cc.LabelBMFont.setString(l, 'x')", "invalid 'self' in function 'lua_cc_LabelBMFont_setString'"},
    };
    // The rows use the same a, s and l, so a row added here must leave these objects usable for
    // those that follow.
    for (const auto& c : cases)
        expectError(c.code, c.text);
    // The class table called runs its .call from the runtime's call event,
    // a native function: no chunk position comes first.
    EXPECT_EQ(errorOf("CCRect(1, 2, 3)"), ferror("new", 2, "number", no));
    // Failed conversions of the label members return nothing.
    EXPECT_EQ(eval("select('#', l:setString({}))"), "0");
    // Three arguments pass the count check, so the call gets as far as converting them and fails
    // at the table. select('#') counts 0 results, where a returned nil would count as 1.
    EXPECT_EQ(eval("select('#', l:initWithString({}, 'a', 3))"), "0");
    // The count of two is right here too; the 5 given in place of a definition table is what fails
    // to convert.
    EXPECT_EQ(eval("select('#', cc.LabelTTF:createWithFontDefinition('x', 5))"), "0");
    // This gives back the retain made at the start of the test, while the GL context still exists.
    ASSERT_EQ(run("l:release()"), "");
}

// The value tables build plain tables.
TEST_F(DpcbDeprecatedTest, ValueTablesBuildPlainTables)
{
    // Each expression passes the table to a function called on the spot, so one call builds it and
    // its fields can be read several times. The '5' row shows that a numeric string passes where a
    // number is expected.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"(function(p) return type(p) .. p.x .. ',' .. p.y end)(CCPoint(3, 4))", "table3,4"},
        {"(function(p) return p.x .. ',' .. p.y end)(CCPoint:new(3, 4))", "3,4"},
        {"(function(p) return p.x .. ',' .. p.y end)(CCPoint:new_local('5', 6.5))", "5,6.5"},
        {"(function(p) return p.x .. ',' .. p.y end)(CCPoint:new())", "0,0"},
        {"(function(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end)(CCRect(1, 2, 3, 4))", "1,2,3,4"},
        {"(function(r) return r.x .. ',' .. r.y .. ',' .. r.width .. ',' .. r.height end)(CCRect:new())", "0,0,0,0"},
        {"(function(s) return s.width .. ',' .. s.height end)(CCSize:new_local(7, 8))", "7,8"},
        {"(function(s) return s.width .. ',' .. s.height end)(CCSize())", "0,0"},
    };
    // The expression is added to the failure message, since the values alone do not tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.value) << c.expression;
}

// CCArray operations leave the engine array holding what an array driven
// from C++ holds; indexes outside the array give nil or do nothing.
TEST_F(DpcbDeprecatedTest, ArrayOperationsMatchTheEngineArray)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // A fast removal fills the gap with the last element instead of shifting: 3 4 2 4 loses its 3
    // and the final 4 takes index 0, giving 4 4 2. With three elements left, index 3 is the first
    // one outside, and -1 + 2^32 is 4294967295, the largest 32-bit index. The order of the calls
    // matters, as each works on the result of the one before.
    ASSERT_EQ(run(R"(
        n = {}
        for i = 1, 5 do n[i] = cc.Node:create(); n[i]:setTag(i) end
        a = CCArray:create()
        for i = 1, 4 do a:addObject(n[i]) end
        a:insertObject(n[5], 1)            -- 1 5 2 3 4
        a:exchangeObjectAtIndex(0, 4)      -- 4 5 2 3 1
        a:exchangeObject(n[5], n[2])       -- 4 2 5 3 1
        a:reverseObjects()                 -- 1 3 5 2 4
        a:replaceObjectAtIndex(2, n[4])    -- 1 3 4 2 4
        a:removeObjectAtIndex(0)           -- 3 4 2 4
        a:fastRemoveObjectAtIndex(0)       -- 4 4 2
        -- Outside the array: nothing.
        a:removeObjectAtIndex(3); a:removeObjectAtIndex(-1 + 2^32); a:fastRemoveObjectAtIndex(99)
        a:exchangeObjectAtIndex(0, 3); a:replaceObjectAtIndex(3, n[1]); a:insertObject(n[1], 4)
        function tags(arr)
            local t = {}
            for i = 0, arr:count() - 1 do t[#t + 1] = arr:objectAtIndex(i):getTag() end
            return table.concat(t, ' ')
        end
    )"),
              "");
    // The engine array behind the Lua value is read directly, so a fault shared by the binding's
    // count and objectAtIndex could not hide a wrong content.
    __Array* a = globalObject<__Array>("a");
    ASSERT_NE(a, nullptr);
    std::vector<int> tags;
    // The cast to Node holds because this array was given nothing but nodes.
    for (ssize_t i = 0; i < a->count(); ++i)
        tags.push_back(static_cast<Node*>(a->getObjectAtIndex(i))->getTag());
    // The parentheses around the vector are needed: the commas inside its braces would otherwise
    // split the macro's arguments.
    EXPECT_EQ(tags, (std::vector<int>{4, 4, 2}));
    EXPECT_EQ(eval("tags(a)"), "4 4 2");
    // 2^40 is a multiple of 2^32, so an index cut to 32 bits would become 0 and return the first
    // node; nil shows that it is not cut. The -1 does end at index 0, whose node has tag 4.
    EXPECT_EQ(eval("tostring(a:objectAtIndex(3)) .. ' ' .. tostring(a:objectAtIndex(2^40)) .. ' ' .. a:objectAtIndex(-1):getTag()"),
              "nil nil 4")
        << "an index past the end is nil; a negative one reads as 0";
    // The array is 4 4 2, so n[2] is at index 2. An object that is not there, and nil, give
    // 4294967295, which is -1 as an unsigned 32-bit number.
    EXPECT_EQ(eval("a:indexOfObject(n[2]) .. ' ' .. a:indexOfObject(n[1]) .. ' ' .. a:indexOfObject(nil)"), "2 4294967295 4294967295");
    // n[3] was the element at index 0 that the fast removal took out, so it is no longer
    // contained.
    EXPECT_EQ(eval("tostring(a:containsObject(n[4])) .. ' ' .. tostring(a:containsObject(n[3])) .. ' ' .. a:lastObject():getTag()"),
              "true false 2");
    // Reading an element returns the very userdata Lua already has for that node, so Lua code can
    // compare nodes by identity and use them as table keys.
    EXPECT_EQ(eval("tolua.type(a:objectAtIndex(0)) .. ' ' .. tostring(rawequal(a:objectAtIndex(0), n[4]))"), "cc.Node true");

    // Counts, copies, comparisons, removals with and without release.
    ASSERT_EQ(run(R"(
        b = CCArray:createWithArray(a)
        c = CCArray:createWithCapacity(3)
        c:addObjectsFromArray(a)
        single = CCArray:createWithObject(n[3])
    )"),
              "");
    // The array c holds the same 4 4 2 as a, filling its capacity of 3, and compares equal. The
    // array single holds one node, tag 3, and does not.
    EXPECT_EQ(eval("b:count() .. ' ' .. c:count() .. ' ' .. c:capacity() .. ' ' .. tostring(c:isEqualToArray(a)) .. ' ' .. "
                   "tostring(single:isEqualToArray(a)) .. ' ' .. tags(single)"),
              "0 3 3 true false 3")
        << "nodes cannot be cloned: the copy keeps none";
    // This leaves the table n on the stack, where both nodes are read from it.
    lua_getglobal(L, "n");
    lua_rawgeti(L, -1, 2);
    auto* n2 = static_cast<Node*>(tolua_get_object(L, -1, nullptr));
    // n[2] now lies on top of the table, so the table has moved from -1 to -2.
    lua_rawgeti(L, -2, 4);
    auto* n4 = static_cast<Node*>(tolua_get_object(L, -1, nullptr));
    // The raw pointers stay good after the stack is emptied, as the engine arrays hold references
    // to both nodes.
    lua_settop(L, 0);
    // The counts below are read through these pointers, so a failed lookup has to stop the test
    // here.
    ASSERT_TRUE(n2 && n4);
    // Counts are compared with a starting value rather than with fixed numbers, because the pool
    // and the arrays a and c hold references of their own.
    const unsigned int held2 = n2->getReferenceCount();
    // At this point c is 4 4 2, so two of the references to n4 belong to c. The next three calls
    // empty c one element at a time.
    const unsigned int held = n4->getReferenceCount();
    // c goes from 4 4 2 to 4 4, and the reference it had on n2 goes with the element.
    ASSERT_EQ(run("c:removeLastObject()"), "");
    EXPECT_EQ(n2->getReferenceCount(), held2 - 1) << "the last object is released by default";
    // c goes from 4 4 to 4. The reference for the element taken out now belongs to no container,
    // so the test has to release it itself at the end.
    ASSERT_EQ(run("c:removeLastObject(false)"), "");
    EXPECT_EQ(n4->getReferenceCount(), held) << "removing without release keeps the reference";
    // This takes the last element of c, leaving it empty, and n4 drops by one from the starting
    // count.
    ASSERT_EQ(run("c:removeObject(n[4])"), "");
    EXPECT_EQ(n4->getReferenceCount(), held - 1) << "removal releases by default";
    // The array a is 4 4 2. The one node in single is not in it, so nothing goes; then n[2] goes,
    // and removing n[4] takes out one of its two occurrences.
    ASSERT_EQ(run("a:removeObjectsInArray(single); a:fastRemoveObject(n[2]); a:removeObject(n[4], true)"), "");
    // One n[4] is left in a, and c has been empty since its last removal, hence "4|0".
    EXPECT_EQ(eval("tags(a) .. '|' .. c:count()"), "4|0");
    // The memory is reduced after the array was emptied, so the case tried is an array with
    // nothing left to keep.
    ASSERT_EQ(run("a:removeAllObjects(); a:reduceMemoryFootprint()"), "");
    EXPECT_EQ(eval("a:count() .. ' ' .. tostring(a:lastObject()) .. ' ' .. tostring(a:randomObject())"), "0 nil nil");
    // With a single element the random choice has one possible result, so the check is repeatable.
    EXPECT_EQ(eval("tostring(single:randomObject() == n[3])"), "true");

    // A capacity is capped: what lies beyond is not reserved.
    EXPECT_EQ(eval("CCArray:createWithCapacity(4294967295):capacity()"), "1048576");
    // A number too large for any integer type meets the same cap, 1048576 or 2^20. A requested
    // capacity of 0 is reported as 7.
    EXPECT_EQ(eval("CCArray:createWithCapacity(1e300):capacity() .. ' ' .. CCArray:createWithCapacity(0):capacity()"), "1048576 7");
    // The reference that removeLastObject(false) left behind.
    n4->release();
}

// CCString operations give what the engine string gives; createWithData
// reads at most the string's bytes; files are read whole.
TEST_F(DpcbDeprecatedTest, StringOperationsMatchTheEngineString)
{
    // The texts cover a fraction, a negative number, the words and digits a boolean may be read
    // from, an empty text, one without a number, and one with a letter after the number.
    const char* texts[] = {"12.5", "-7", "0", "false", "", "abc", "3e2x"};
    for (const char* text : texts) {
        // The wanted values are computed by the engine string itself, so this loop checks the
        // binding's passing of them and not the parsing rules.
        __String* s = __String::create(text);
        // The text travels as a global instead of being pasted into the chunk, so no quoting is
        // needed.
        lua_pushstring(L, text);
        lua_setglobal(L, "text");
        // Both sides are formatted with the same pattern, so rounding cannot make them differ.
        // Nine digits are enough to tell two floats apart, and seventeen to tell two doubles
        // apart.
        char want[256];
        snprintf(want, sizeof want, "%d %u %.9g %.17g %s %d %d", s->intValue(), s->uintValue(), double(s->floatValue()),
                 s->doubleValue(), s->boolValue() ? "true" : "false", s->length(), s->compare("3"));
        EXPECT_EQ(eval("(function(s) return string.format('%d %u %.9g %.17g %s %d %d', s:intValue(), s:uintValue(), "
                       "s:floatValue(), s:doubleValue(), tostring(s:boolValue()), s:length(), s:compare('3')) end)"
                       "(CCString:create(text))"),
                  want)
            << text;
    }
    EXPECT_EQ(eval("CCString:create('abc'):getCString() .. '|' .. tolua.type(CCString:create('x'))"), "abc|CCString");
    EXPECT_EQ(eval("CCString:createWithData('abcdef', 3):getCString()"), "abc");
    // 4294967295 is cut to the three bytes there are, and -5 counts as 0, which gives an empty
    // string.
    EXPECT_EQ(eval("CCString:createWithData('abc', 4294967295):getCString() .. '|' .. CCString:createWithData('abc', -5):length()"),
              "abc|0")
        << "a length beyond the string reads only its bytes";
    // The doubled backslash leaves a \0 escape for Lua, so the data is five bytes: a, b, zero, c,
    // d. The length asked for covers all five, yet the string ends after "ab".
    EXPECT_EQ(eval("CCString:createWithData('ab\\0cd', 5):length()"), "2") << "the data ends at its first zero byte";
    // The first pair are two separate objects with the same characters, so the contents are
    // compared and not the addresses. Nil and objects of other classes give false, while a plain
    // number raises an error, as the table of wrong calls shows.
    EXPECT_EQ(eval("tostring(CCString:create('a'):isEqual(CCString:create('a'))) .. tostring(CCString:create('a'):isEqual("
                   "CCString:create('b'))) .. tostring(CCString:create('a'):isEqual(nil)) .. tostring(CCString:create('a'):isEqual("
                   "CCArray:create())) .. tostring(CCString:create('a'):isEqual(cc.Node:create()))"),
              "truefalsefalsefalsefalse");

    corvid::test::TempDir dir;
    corvid::test::writeFile(dir.file("text.txt"), "line one\nline two");
    // The middle element is an integer on purpose: below it is cast to CCString and read back as
    // 5, which shows that numbers in a list arrive as strings.
    corvid::test::writeFile(dir.file("list.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string>"
                                                    "<integer>5</integer><string>ccc</string></array></plist>");
    lua_pushstring(L, dir.path().c_str());
    lua_setglobal(L, "dir");
    EXPECT_EQ(eval("CCString:createWithContentsOfFile(dir .. '/text.txt'):getCString()"), "line one\nline two");
    // A file that does not exist gives an empty string object, not nil, so the method call after
    // it still works.
    EXPECT_EQ(eval("CCString:createWithContentsOfFile(dir .. '/none.txt'):length()"), "0");
    ASSERT_EQ(run("list = CCArray:createWithContentsOfFile(dir .. '/list.plist')"), "");
    __Array* list = globalObject<__Array>("list");
    ASSERT_NE(list, nullptr);
    // The count is asserted before index 2 is read below.
    ASSERT_EQ(list->count(), 3);
    EXPECT_STREQ(static_cast<__String*>(list->getObjectAtIndex(2))->getCString(), "ccc");
    // Elements reach Lua as cc.Ref; the old name casts them back.
    EXPECT_EQ(eval("tolua.type(list:objectAtIndex(1)) .. ' ' .. tolua.cast(list:objectAtIndex(1), 'CCString'):intValue()"), "cc.Ref 5");
    // A missing list file gives an empty array, again not nil.
    EXPECT_EQ(eval("list:count() .. ' ' .. CCArray:createWithContentsOfFile(dir .. '/none.plist'):count()"), "3 0");
}

// The matrix functions act on the director's model-view stack;
// kmGLLoadMatrix reads at most 16 entries over the identity.
TEST_F(DpcbDeprecatedTest, MatrixFunctionsActOnTheModelViewStack)
{
    Director* director = Director::getInstance();
    // The top is set to the identity so that the checks below can compare exact elements, whatever
    // the stack held before.
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // The push comes before the translation, so the translation changes a copy and the matrix
    // beneath keeps the identity for the pop.
    ASSERT_EQ(run("kmGLPushMatrix(); kmGLTranslatef(3, 4, 5)"), "");
    Mat4 translated = modelView();
    // Mat4 keeps its translation in elements 12, 13 and 14.
    EXPECT_FLOAT_EQ(translated.m[12], 3);
    EXPECT_FLOAT_EQ(translated.m[13], 4);
    EXPECT_FLOAT_EQ(translated.m[14], 5);
    ASSERT_EQ(run("kmGLPopMatrix()"), "");
    EXPECT_EQ(modelView(), Mat4::IDENTITY);

    // Table entry i goes to element i - 1: the first entry, 2, to m[0], and the sixth, 3, to m[5].
    // The four zeros between match the identity, and m[10] and m[15] keep their 1.
    ASSERT_EQ(run("kmGLLoadMatrix({2, 0, 0, 0, 0, 3})"), "");
    Mat4 partial = Mat4::IDENTITY;
    partial.m[0] = 2;
    partial.m[5] = 3;
    EXPECT_EQ(modelView(), partial) << "entries past the table's length stay the identity's";
    // More than 16 entries: the 16 of the matrix are read, the rest left.
    ASSERT_EQ(run("local t = {} for i = 1, 40 do t[i] = i end kmGLLoadMatrix(t)"), "");
    // This matrix is kept as the reference for the failing call further down, besides being
    // checked element by element.
    Mat4 all = modelView();
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(all.m[i], float(i + 1)) << i;
    // A bad entry among the 16 loads nothing; one past them is not read.
    EXPECT_NE(run("kmGLLoadMatrix({1, 2, {}})"), "");
    // The two good entries before the bad one were not written either: m[1], for instance, is
    // still 2 from the load before, as it would be in any case, and the whole matrix compares
    // equal.
    EXPECT_EQ(modelView(), all);
    // The 'x' at 17 would raise if it were read. The zeros show that the load really happened,
    // since m[0] was 1 before.
    ASSERT_EQ(run("local t = {} for i = 1, 16 do t[i] = 0 end t[17] = 'x' kmGLLoadMatrix(t)"), "");
    EXPECT_FLOAT_EQ(modelView().m[0], 0);
    // With no entries at all, nothing covers the identity, so an empty table resets the matrix.
    ASSERT_EQ(run("kmGLLoadMatrix({})"), "");
    EXPECT_EQ(modelView(), Mat4::IDENTITY);
    // Popping the last matrix leaves the stack usable.
    ASSERT_EQ(run("for i = 1, 5 do kmGLPopMatrix() end kmGLTranslatef(1, 0, 0)"), "");
    // The push above was already undone by its pop, so the five pops ask for more than the stack
    // has. An offset of exactly 1 shows that the translation started from an identity.
    EXPECT_FLOAT_EQ(modelView().m[12], 1);
}

// tolua.cast with old names: "CC" names are cut and, when no type has the
// rest, the name comes back; short names take their full name; an object
// becomes only a class it really has.
TEST_F(DpcbDeprecatedTest, CastWithOldNamesRetypesOnlyToTheObjectsOwnClasses)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // Only s is retained, because the end of the test destroys it on purpose. The others live from
    // the pool until it is cleared there.
    ASSERT_EQ(run("s = cc.Sprite:create(); s:retain(); n = cc.Node:create(); str = CCString:create('hi'); arr = CCArray:create()"), "");
    // 'CCcc.Node' loses its "CC" and becomes cc.Node, a class the sprite has, while 'CCcc.Label'
    // becomes a class it has not and gives nil. Casting to a base does not narrow the object: its
    // type stays cc.Sprite. The select row checks that a name handed back is a single result.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"tolua.cast(s, 'CCSprite')", "CCSprite"},
        {"tolua.cast(s, 'CCNoSuchThing')", "CCNoSuchThing"},
        {"tolua.type(tolua.cast(s, 'Sprite'))", "cc.Sprite"},
        {"rawequal(tolua.cast(s, 'Sprite'), s)", "true"},
        {"tolua.type(tolua.cast(s, 'Node'))", "cc.Sprite"},
        {"tolua.type(tolua.cast(s, 'cc.Ref'))", "cc.Sprite"},
        // Not a class the object has.
        {"tolua.cast(n, 'Sprite')", "nil"},
        {"tolua.cast(s, 'CCString')", "nil"},
        {"tolua.cast(s, 'CCArray')", "nil"},
        {"tolua.cast(s, 'CCcc.Label')", "nil"},
        {"tolua.cast(str, 'CCArray')", "nil"},
        {"tolua.cast(arr, 'CCString')", "nil"},
        {"tolua.cast(arr, 'cc.Node')", "nil"},
        {"tolua.cast(CCPoint, 'CCPoint')", "nil"},
        // What it is.
        {"tolua.type(tolua.cast(str, 'CCString'))", "CCString"},
        {"tolua.type(tolua.cast(arr, 'CCArray'))", "CCArray"},
        {"tolua.type(tolua.cast(s, 'CCcc.Node'))", "cc.Sprite"},
        // Nothing to cast.
        {"tolua.cast(nil, 'Sprite')", "nil"},
        {"tolua.cast(s)", "nil"},
        {"tolua.cast(s, 'CC')", "nil"},
        {"tolua.cast(5, 'Sprite')", "nil"},
        {"select('#', tolua.cast(s, 'CCSprite'))", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.expression), c.value) << c.expression;
    // A bare address has no class to test: it becomes none.
    lua_pushlightuserdata(L, globalObject<Sprite>("s"));
    // The global now holds the sprite's address as light userdata, without the metatable that the
    // sprite's own userdata carries.
    lua_setglobal(L, "address");
    // Even cc.Sprite, the true class of the object at that address, is refused.
    EXPECT_EQ(eval("tostring(tolua.cast(address, 'cc.Sprite')) .. tostring(tolua.cast(address, 'CCArray')) .. "
                   "tostring(tolua.cast(address, 'CCcc.Sprite')) .. tostring(tolua.cast(address, 'CCPoint'))"),
              "nilnilnilnil");
    // A destroyed object casts to nothing.
    ASSERT_EQ(run("s:release()"), "");
    // The release undid the retain made at creation, so the pool holds the last reference and
    // clearing it destroys the sprite. The other objects of this test go too, and no later line
    // may use them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(eval("tolua.cast(s, 'Sprite')"), "nil");
}

// The label classes: defaults, centring of create against initWithString,
// the blend-function table, and the objects' Lua type.
TEST_F(DpcbDeprecatedTest, LabelClassesDriveTheirEngineLabels)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // The same text and font go through create and through new with initWithString, so that their
    // defaults can be compared. In full, the last two numbers are the horizontal and the vertical
    // alignment.
    ASSERT_EQ(run(R"(
        made = cc.LabelTTF:create('hi', 'DejaVu Sans', 12); made:retain()
        inited = cc.LabelTTF:new(); inited:retain()
        initOk = inited:initWithString('hi', 'DejaVu Sans', 12)
        full = cc.LabelTTF:create('hi', 'DejaVu Sans', 14, {width = 40, height = 20}, 2, 1); full:retain()
        bm = cc.LabelBMFont:create('ab', bmfont); bm:retain()
        parent = cc.Node:create(); parent:retain(); parent:addChild(made)
    )"),
              "");
    LabelTTF* made = globalObject<LabelTTF>("made");
    LabelTTF* inited = globalObject<LabelTTF>("inited");
    LabelTTF* full = globalObject<LabelTTF>("full");
    LabelBMFont* bm = globalObject<LabelBMFont>("bm");
    // The pointers stay good to the end of the test, as each of these labels was retained in the
    // chunk above.
    ASSERT_TRUE(made && inited && full && bm);
    EXPECT_EQ(eval("initOk"), "true");
    EXPECT_EQ(made->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(inited->getHorizontalAlignment(), TextHAlignment::LEFT);
    // The 2 given to create is RIGHT, and the 1 after it is CENTER on the vertical axis.
    EXPECT_EQ(full->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(full->getVerticalAlignment(), TextVAlignment::CENTER);
    EXPECT_TRUE(full->getDimensions().equals(Size(40, 20)));
    EXPECT_FLOAT_EQ(full->getFontSize(), 14);
    // The leading "10" is two values side by side: 1 for the centred label and 0 for the
    // left-aligned one.
    EXPECT_EQ(eval("made:getHorizontalAlignment() .. inited:getHorizontalAlignment() .. ' ' .. made:getFontName() .. ' ' .. "
                   "made:getFontSize() .. ' ' .. made:getString()"),
              "10 DejaVu Sans 12 hi");
    // The child is read back through its parent, a plain node, and still has its own class and not
    // cc.Node.
    EXPECT_EQ(eval("tolua.type(parent:getChildren()[1]) .. ' ' .. tolua.type(bm) .. ' ' .. tolua.type(inited)"),
              "cc.LabelTTF cc.LabelBMFont cc.LabelTTF");

    // The blend function is read from its table (its keys absent: 0).
    ASSERT_EQ(run("made:setBlendFunc({src = 1, dst = 771}); bm:setBlendFunc({src = 770})"), "");
    EXPECT_EQ(made->getBlendFunc().src, 1u);
    EXPECT_EQ(made->getBlendFunc().dst, 771u);
    EXPECT_EQ(bm->getBlendFunc().src, 770u);
    EXPECT_EQ(bm->getBlendFunc().dst, 0u);
    EXPECT_EQ(eval("(function(b) return b.src .. ' ' .. b.dst end)(made:getBlendFunc())"), "1 771");
    // Neither call raises an error, though no table is given.
    ASSERT_EQ(run("made:setBlendFunc(5); made:setBlendFunc(nil)"), "");
    EXPECT_EQ(made->getBlendFunc().dst, 771u) << "a value that is no table changes nothing";

    // Setters reach the engine label; conversions that fail leave it be.
    ASSERT_EQ(run(R"(
        made:setString('new'); made:setString({})
        made:setFontName('DejaVu Serif'); made:setFontSize(20)
        made:setDimensions({width = 30, height = 10}); made:setVerticalAlignment(2); made:setHorizontalAlignment(0)
        made:setFontFillColor({r = 10, g = 20, b = 30}); made:enableStroke({r = 1, g = 2, b = 3}, 2)
        made:setFlippedX(true)
        bm:setString('xyz'); bm:setWidth(50); bm:setAlignment(2); bm:setLineBreakWithoutSpace(true)
        bm:setOpacityModifyRGB(false); bm:setFntFile(bmfont, {x = 1, y = 1})
    )"),
              "");
    // The second setString, given a table, failed to convert and left the text of the first.
    EXPECT_EQ(made->getString(), "new");
    EXPECT_EQ(made->getFontName(), "DejaVu Serif");
    EXPECT_FLOAT_EQ(made->getFontSize(), 20);
    EXPECT_TRUE(made->getDimensions().equals(Size(30, 10)));
    EXPECT_EQ(made->getVerticalAlignment(), TextVAlignment::BOTTOM);
    // The colour table has no alpha, and the text comes out fully opaque with 255.
    EXPECT_EQ(made->getRenderLabel()->getTextColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(made->getRenderLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    // Flipping shows as a negative scale on the inner render label, so the x scale of that label
    // is not free for other uses.
    EXPECT_FLOAT_EQ(made->getRenderLabel()->getScaleX(), -1.0f);
    // The font file was set after the text, so this also shows that changing the font keeps the
    // string.
    EXPECT_EQ(bm->getString(), "xyz");
    EXPECT_EQ(bm->getInnerLabel()->getMaxLineWidth(), 50u);
    EXPECT_EQ(bm->getInnerLabel()->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_FALSE(bm->isOpacityModifyRGB());
    EXPECT_EQ(eval("bm:getFntFile() == bmfont"), "true");
    // Letters count from 0. The text has three, so 99 is past its end and gives nil instead of an
    // error.
    EXPECT_EQ(eval("tolua.type(bm:getLetter(0)) .. ' ' .. tostring(bm:getLetter(99)) .. ' ' .. tostring(bm:isOpacityModifyRGB())"),
              "cc.Sprite nil false");
    // The stroke enabled above is switched off before the shadow is set.
    ASSERT_EQ(run("made:disableStroke(); made:enableShadow({width = 2, height = -2}, 0.5, 1)"), "");
    EXPECT_TRUE(made->getRenderLabel()->isShadowEnabled());
    EXPECT_TRUE(made->getRenderLabel()->getShadowOffset().equals(Size(2, -2)));
    // The definition makes a round trip: a table builds one label, is read back from it as def,
    // and then sets up another label.
    ASSERT_EQ(run("defined = cc.LabelTTF:createWithFontDefinition('def', {fontName = 'DejaVu Serif', fontSize = 20, "
                  "fontAlignmentH = 2}); defined:retain(); def = defined:getTextDefinition(); "
                  "okDef = inited:initWithStringAndTextDefinition('again', def)"),
              "");
    LabelTTF* defined = globalObject<LabelTTF>("defined");
    ASSERT_NE(defined, nullptr);
    EXPECT_EQ(defined->getTextDefinition()._fontName, "DejaVu Serif");
    EXPECT_EQ(defined->getTextDefinition()._fontSize, 20);
    EXPECT_EQ(defined->getString(), "def");
    EXPECT_EQ(eval("def.fontName .. ' ' .. def.fontSize .. ' ' .. def.fontAlignmentH"), "DejaVu Serif 20 2");
    EXPECT_EQ(inited->getString(), "again");
    // This font was never named for inited itself; its own setup used DejaVu Sans, so the name
    // came through the table read from defined.
    EXPECT_EQ(inited->getTextDefinition()._fontName, "DejaVu Serif");
    EXPECT_EQ(eval("okDef"), "true");
    // One release for each of the six retains. The label made is also a child of parent, which
    // holds it until parent itself goes.
    ASSERT_EQ(run("for _, o in ipairs({made, inited, full, bm, parent, defined}) do o:release() end"), "");
}

// Every function of the older tables and label classes called with nil,
// wrong types, destroyed receivers and arguments, NaN, huge numbers and
// tables of the wrong shape: a Lua error or a return, never a crash.
TEST_F(DpcbDeprecatedTest, HostileCallsRaiseOrReturn)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // live retains an object and records it in keep for the release at the end. The four objects
    // named dead are left out of it, so clearing the pool destroys them. keep[1] is the plain
    // node, which the next chunk puts into an array.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(o) o:retain(); keep[#keep + 1] = o; return o end
        dead = cc.Node:create()
        deadLabel = cc.LabelTTF:create('x', 'DejaVu Sans', 10)
        deadArray = CCArray:create()
        deadString = CCString:create('dead')
        live(cc.Node:create())
        labels = {live(cc.LabelTTF:create('a', 'DejaVu Sans', 10)), live(cc.LabelTTF:new()),
                  live(cc.LabelBMFont:create('b', bmfont)), live(cc.LabelBMFont:new())}
    )"),
              "");
    // Arrays and strings cannot be retained from Lua: they are made after
    // the pool that destroys the dead objects, and live until the test's end.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The second array holds the node at index 0 and three strings at 1 to 3. With the two in
    // strings, that makes the five string objects listed in made.
    ASSERT_EQ(run(R"(
        arrays = {CCArray:create(), CCArray:createWithObject(keep[1])}
        for i = 1, 3 do arrays[2]:addObject(CCString:create(tostring(i))) end
        strings = {CCString:create('12'), CCString:create('')}
        made = {strings[1], strings[2], arrays[2]:objectAtIndex(1), arrays[2]:objectAtIndex(2), arrays[2]:objectAtIndex(3)}
    )"),
              "");
    // An explicit nil reads as false, so removals given one keep their
    // reference: the strings' references are given back by count at the end.
    std::vector<Ref*> made;
    // The bound must match the number of entries in made. Each turn takes one extra reference from
    // C++, so that no call in the chunk below can destroy a string the test still uses.
    for (int i = 1; i <= 5; ++i) {
        lua_getglobal(L, "made");
        lua_rawgeti(L, -1, i);
        made.push_back(static_cast<Ref*>(tolua_get_object(L, -1, nullptr)));
        // Both the table and the entry are dropped, so the stack does not grow from turn to turn.
        lua_settop(L, 0);
        ASSERT_NE(made.back(), nullptr);
        made.back()->retain();
    }
    // If one of these were still alive, the calls below would not try a destroyed receiver at all,
    // so this is checked first.
    EXPECT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadLabel) and tolua.isnull(deadArray) and tolua.isnull(deadString)"), "true");
    // The list starts with nil, so its length is given as n and not taken with #. One hammer makes
    // 23 x 8 x 5 = 920 calls: i runs to n + 1, j in steps of three from 1 to 22, with 1, 2, 3, 5
    // and 7 values after the receiver. pcall absorbs Lua errors. release and retain are skipped,
    // as free calls to them would upset the reference counts.
    std::string error = run(R"(
        local values = {n = 22, nil, true, "text", 0/0, 1e300, -1e300, 2^32, -1, 2^31, {}, {1, 2, 3}, {x = 0/0, src = -1, dst = 1e300},
                        {fontName = 5, fontSize = 0/0, dimensions = {width = -1e300}}, print, dead, deadLabel, deadArray,
                        deadString, arrays[2], strings[1], labels[1], CCArray}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 3 do
                    pcall(f, self, values[i])
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j], values[i])
                    calls = calls + 5
                end
            end
        end
        local targets = {CCPoint = {CCPoint}, CCRect = {CCRect}, CCSize = {CCSize}, CCArray = arrays, CCString = strings,
                         ["cc.LabelTTF"] = {labels[1], labels[2]}, ["cc.LabelBMFont"] = {labels[3], labels[4]}}
        local skip = {release = true, retain = true}
        for className, selves in pairs(targets) do
            local mt = debug.getregistry()[className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for _, self in ipairs({5, "x", {}, dead, deadLabel, deadArray, deadString, CCArray, cc.Node:create()}) do
                        hammer(f, self)
                    end
                    for _, self in ipairs(selves) do hammer(f, self) end
                    hammer(f, nil)
                end
            end
        end
        for _, f in ipairs({kmGLPushMatrix, kmGLPopMatrix, kmGLTranslatef, kmGLLoadMatrix, tolua.cast}) do
            hammer(f, nil); hammer(f, labels[1]); hammer(f, 5)
        end
        __calls = calls
    )");
    // An error here would come from the chunk itself, since the errors of the calls under test end
    // in their pcall.
    EXPECT_EQ(error, "");
    // At 920 calls each, this needs at least 22 hammers. It fails if the loops over the classes
    // find next to nothing to call, which would otherwise pass unnoticed.
    EXPECT_GT(std::stoi(eval("__calls")), 20000);
    // What is left still works.
    EXPECT_EQ(eval("labels[1]:getString() ~= nil and arrays[2]:count() >= 0 and strings[1]:length() >= 0"), "true");
    // Emptying the arrays drops the references they hold on the strings before those are counted
    // down below.
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end for _, a in ipairs(arrays) do a:removeAllObjects() end"), "");
    // The pool has to give up its references before the loop: a string destroyed there while still
    // in the pool would be released once more later.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (Ref* string : made) {
        // The count stops at 1 and the last release stands alone after the loop, because asking
        // for the count once more after it would read a destroyed object. The five entries are
        // different objects, so none is released to its end twice.
        while (string->getReferenceCount() > 1)
            string->release();
        string->release();
    }
}
