// The label classes from Lua: their manifest, the exact texts of wrong
// calls, hostile calls on every function, and labels made from Lua that
// equal the same labels made in C++.
#include "LuaTestSupport.h"
#include "lua/LuaConversions.h"
#include "lua/tolua.h"

#include "2d/SceneRenderSupport.h"
#include "support/TestSupport.h"

#include "2d/AtlasNode.h"
#include "2d/text/Label.h"
#include "2d/text/LabelAtlas.h"
#include "2d/Sprite.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace cc;

namespace {

// Fixture for the label binding tests. It publishes the font, bitmap font and char map paths as
// Lua globals, so a script and the C++ code beside it name the same files, and it reads class
// shapes for the manifest test.
class LblbLabelTest : public corvid::test::LuaTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the globals below are written into the Lua state that
        // the base class provides.
        corvid::test::LuaTest::SetUp();
        setGlobal("font", corvid::test::fixture("fonts/DejaVuSans.ttf"));
        setGlobal("bmfont", corvid::test::fixture("bmfont/dejavu16.fnt"));
        setGlobal("charmap", corvid::test::fixture("atlas/charmap.png"));
    }

    // The sorted function names of a class's metatable and its base's name.
    std::pair<std::string, std::vector<std::string>> describe(const std::string& type)
    {
        // Reduces the shape to the pair that the manifest loop unpacks. The names are compared as
        // a whole vector, so their order counts as much as their content.
        ClassShape shape = classShape(type);
        return {shape.base, shape.functions};
    }
};

} // namespace

// Every label class with its base and exactly the functions its
// declaration registers.
TEST_F(LblbLabelTest, ManifestOfTheLabelClasses)
{
    // The functions string may list names in any order, since sortedWords sorts it before the
    // comparison. The match is exact in both directions: a function newly registered on a class,
    // or one taken away, fails here until its row is changed. Inherited functions belong in the
    // base's row only.
    const struct {
        const char* type;
        const char* base;
        const char* functions;
    } manifest[] = {
        {"cc.Label", "cc.SpriteBatchNode",
         "isClipMarginEnabled enableShadow setDimensions getString getHeight disableEffect setTTFConfig getTextColor "
         "setWidth getMaxLineWidth getHorizontalAlignment setClipMarginEnabled setString setSystemFontName "
         "setBMFontFilePath getFontAtlas setLineHeight setSystemFontSize updateContent getStringLength "
         "setLineBreakWithoutSpace getStringNumLines enableOutline getAdditionalKerning setCharMap getDimensions "
         "setMaxLineWidth getSystemFontName setVerticalAlignment getLineHeight getTTFConfig getVerticalAlignment "
         "setTextColor setHeight getWidth enableGlow getLetter setAdditionalKerning getSystemFontSize getTextAlignment "
         "getBMFontFilePath setHorizontalAlignment setAlignment requestSystemFontRefresh createWithBMFont create "
         "createWithCharMap createWithSystemFont createWithTTF"},
        {"cc.AtlasNode", "cc.Node",
         "updateAtlasValues getTexture setTextureAtlas getTextureAtlas getQuadsToDraw setTexture setQuadsToDraw create "
         "setBlendFunc"},
        {"cc.LabelAtlas", "cc.AtlasNode", "setString initWithString updateAtlasValues getString _create"},
    };
    for (const auto& entry : manifest) {
        auto [base, names] = describe(entry.type);
        EXPECT_EQ(base, entry.base) << entry.type;
        std::vector<std::string> wanted = corvid::test::sortedWords(entry.functions);
        EXPECT_EQ(names, wanted) << entry.type;
        // Drops the three characters of "cc.", so "cc.LabelAtlas" becomes "LabelAtlas" and the
        // script asks for the type of cc.LabelAtlas, which must be a plain table holding the
        // class.
        std::string shortName = std::string(entry.type).substr(3);
        EXPECT_EQ(eval("tolua.type(cc." + shortName + ")"), "table") << entry.type;
    }
    // The C++ side finds a Lua class name through the typeid name, so each class needs an entry
    // that agrees with its manifest row.
    EXPECT_EQ(g_luaType[typeid(Label).name()], "cc.Label");
    EXPECT_EQ(g_luaType[typeid(AtlasNode).name()], "cc.AtlasNode");
    EXPECT_EQ(g_luaType[typeid(LabelAtlas).name()], "cc.LabelAtlas");
    // rawget looks in the class table alone. A plain cc.LabelAtlas.create would follow the
    // inheritance to the atlas node's function, which is why the label atlas's own creator is
    // reached as _create.
    EXPECT_EQ(eval("rawget(cc.LabelAtlas, 'create')"), "nil") << "create of cc.LabelAtlas is the atlas node's";
}

// Wrong counts and arguments raise the texts of each row's form.
TEST_F(LblbLabelTest, WrongCallsRaiseTheirTexts)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // Both objects are retained because a created object is otherwise held only by the autorelease
    // pool. The release at the end of the test gives this hold back.
    ASSERT_EQ(run("l = cc.Label:create(); l:retain(); a = cc.LabelAtlas:_create(); a:retain()"), "");
    // Counts leave out the receiver. A static called with a dot loses its first argument to that
    // place, so cc.Label.createWithSystemFont('a', 'b', 3) reports 2 arguments, not 3. An overload
    // whose conversion fails reports the count text even when the count is right, so "1, was
    // expecting 1" is the real text and not a typing slip.
    const struct {
        const char* code;
        // The tail depends on the kind of function: methods end in a space and a newline, plain
        // statics in a newline and a space, and overloaded statics in nothing. The class named is
        // the one that declares the function, so setQuadsToDraw on a label atlas reports
        // cc.AtlasNode, and _create reports itself as create. Keep these differences when editing
        // a row.
        const char* text;
    } cases[] = {
        {"l:setString()", "cc.Label:setString has wrong number of arguments: 0, was expecting 1 \n"},
        {"l:getString(1)", "cc.Label:getString has wrong number of arguments: 1, was expecting 0 \n"},
        {"l:setDimensions(1)", "cc.Label:setDimensions has wrong number of arguments: 1, was expecting 2 \n"},
        {"l:setDimensions(true, 1)", "invalid arguments in function 'lua_cc_Label_setDimensions'"},
        {"l:setTextColor(5)", "invalid arguments in function 'lua_cc_Label_setTextColor'"},
        {"l:getLetter('x')", "invalid arguments in function 'lua_cc_Label_getLetter'"},
        {"l:setTTFConfig(5)", "invalid arguments in function 'lua_cc_Label_setTTFConfig'"},
        // Defaults: the smallest count is reported.
        {"l:enableShadow(1, 2, 3, 4)", "cc.Label:enableShadow has wrong number of arguments: 4, was expecting 0 \n"},
        {"l:enableOutline()", "cc.Label:enableOutline has wrong number of arguments: 0, was expecting 1 \n"},
        {"l:enableOutline(5)", "invalid arguments in function 'lua_cc_Label_enableOutline'"},
        {"l:setBMFontFilePath()", "cc.Label:setBMFontFilePath has wrong number of arguments: 0, was expecting 1 \n"},
        // Overloads: a failed conversion reports the count text too.
        {"l:setCharMap({}, 1, 2, 3)", "cc.Label:setCharMap has wrong number of arguments: 4, was expecting 1 \n"},
        {"l:setCharMap('a', 1)", "cc.Label:setCharMap has wrong number of arguments: 2, was expecting 1 \n"},
        {"l:setAlignment()", "cc.Label:setAlignment has wrong number of arguments: 0, was expecting 1 \n"},
        {"l:setAlignment('left')", "cc.Label:setAlignment has wrong number of arguments: 1, was expecting 1 \n"},
        // Statics.
        {"cc.Label:create(1)", "cc.Label:create has wrong number of arguments: 1, was expecting 0\n "},
        {"cc.Label:createWithBMFont('a')", "cc.Label:createWithBMFont has wrong number of arguments: 1, was expecting 2\n "},
        {"cc.Label:createWithBMFont('a', 'b', {})", "invalid arguments in function 'lua_cc_Label_createWithBMFont'"},
        {"cc.Label:createWithSystemFont('a', 'b')",
         "cc.Label:createWithSystemFont has wrong number of arguments: 2, was expecting 3\n "},
        {"cc.Label.createWithSystemFont('a', 'b', 3)",
         "cc.Label:createWithSystemFont has wrong number of arguments: 2, was expecting 3\n "},
        {"cc.Label:createWithCharMap('a', 1, 2)", "cc.Label:createWithCharMap has wrong number of arguments: 3, was expecting 1"},
        {"cc.Label:createWithCharMap({}, 1, 2, 3)",
         "cc.Label:createWithCharMap has wrong number of arguments: 4, was expecting 1"},
        // Receivers that hold no live label.
        {"cc.Label.getString(nil)", "invalid arguments in function 'lua_cc_Label_getString'"},
        {"cc.Label.getString(cc.Node:create())", "invalid arguments in function 'lua_cc_Label_getString'"},
        // The atlas node and the label atlas.
        {"a:updateAtlasValues(1)", "cc.LabelAtlas:updateAtlasValues has wrong number of arguments: 1, was expecting 0 \n"},
        {"a:setQuadsToDraw()", "cc.AtlasNode:setQuadsToDraw has wrong number of arguments: 0, was expecting 1 \n"},
        {"a:setQuadsToDraw('many')", "invalid arguments in function 'lua_cc_AtlasNode_setQuadsToDraw'"},
        {"a:setTexture(nil)", "invalid arguments in function 'lua_cc_AtlasNode_setTexture'"},
        {"a:setTexture(cc.Node:create())", "invalid arguments in function 'lua_cc_AtlasNode_setTexture'"},
        {"a:setTextureAtlas(nil)", "invalid arguments in function 'lua_cc_AtlasNode_setTextureAtlas'"},
        {"cc.AtlasNode:create('x', 1, 2)", "cc.AtlasNode:create has wrong number of arguments: 3, was expecting 4\n "},
        {"cc.AtlasNode:create('x', 1, 2, {})", "invalid arguments in function 'lua_cc_AtlasNode_create'"},
        {"cc.LabelAtlas:create('x', 'y', 1, 2, 3)", "cc.AtlasNode:create has wrong number of arguments: 5, was expecting 4\n "},
        {"a:setString()", "cc.LabelAtlas:setString has wrong number of arguments: 0, was expecting 1 \n"},
        {"a:initWithString('1')", "cc.LabelAtlas:initWithString has wrong number of arguments: 1, was expecting 5 \n"},
        {"a:initWithString('1', {}, 8, 8, 48)", "cc.LabelAtlas:initWithString has wrong number of arguments: 5, was expecting 5 \n"},
        {"a:initWithString('1', charmap, 8, 8, {})",
         "cc.LabelAtlas:initWithString has wrong number of arguments: 5, was expecting 5 \n"},
        {"cc.LabelAtlas:_create('1', charmap, 8)", "cc.LabelAtlas:create has wrong number of arguments: 3, was expecting 2"},
        {"cc.LabelAtlas:_create('1', {})", "cc.LabelAtlas:create has wrong number of arguments: 2, was expecting 2"},
        {"cc.LabelAtlas.getString(cc.AtlasNode)", "invalid arguments in function 'lua_cc_LabelAtlas_getString'"},
    };
    // The cases run in table order against the same l and a, so a new row must leave both alive
    // and usable for the rows after it.
    for (const auto& c : cases)
        expectError(c.code, c.text);
    ASSERT_EQ(run("l:release(); a:release()"), "");
}

// Labels made from Lua equal the same labels made in C++: text, dimensions,
// lines and content size, for each font source.
TEST_F(LblbLabelTest, LabelsFromLuaMatchLabelsFromCpp)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    // The labels are globals, not locals, so the C++ part can fetch them by name. The plain
    // numbers stand for the enums used below: alignment 1 is CENTER and 2 is RIGHT, and the system
    // font label's final 1, 2 means CENTER and BOTTOM. A width of 70 with height 0 makes the TTF
    // text wrap.
    ASSERT_EQ(run(R"(
        ttf = cc.Label:create()
        ttfOk = ttf:setTTFConfig({fontFilePath = font, fontSize = 20})
        ttf:setDimensions(70, 0)
        ttf:setAlignment(1)
        ttf:setString("Hello wide world")
        ttf:retain()
        bm = cc.Label:createWithBMFont(bmfont, "Hi there", 2)
        bm:retain()
        cm = cc.Label:createWithCharMap(charmap, 8, 8, 48)
        cm:setString("0123")
        cm:retain()
        sys = cc.Label:createWithSystemFont("Hi", "DejaVu Sans", 16, {width = 40, height = 30}, 1, 2)
        sys:retain()
    )"),
              "");
    EXPECT_EQ(eval("ttfOk"), "true");
    const std::string font = corvid::test::fixture("fonts/DejaVuSans.ttf");

    // The C++ twins are not retained. They live in the autorelease pool, so the pool must not be
    // cleared before the comparisons below are done.
    Label* ttf = Label::create();
    // An absent key of the TTF table takes its table default: glyphs 1.
    ASSERT_TRUE(ttf->setTTFConfig(TTFConfig(font.c_str(), 20, GlyphCollection::NEHE)));
    // From here each call repeats the script's call with the same values. A change to one side
    // must be made on the other as well, or the comparison fails for the wrong reason.
    ttf->setDimensions(70, 0);
    ttf->setAlignment(TextHAlignment::CENTER);
    ttf->setString("Hello wide world");
    Label* bm = Label::createWithBMFont(corvid::test::fixture("bmfont/dejavu16.fnt"), "Hi there", TextHAlignment::RIGHT);
    Label* cm = Label::createWithCharMap(corvid::test::fixture("atlas/charmap.png"), 8, 8, 48);
    cm->setString("0123");
    Label* sys = Label::createWithSystemFont("Hi", "DejaVu Sans", 16, Size(40, 30), TextHAlignment::CENTER, TextVAlignment::BOTTOM);
    // A creator that cannot load its font or image gives null, so the results are checked before
    // the loop dereferences them.
    ASSERT_TRUE(bm && cm && sys);

    const struct {
        const char* name;
        Label* cpp;
    } pairs[] = {{"ttf", ttf}, {"bm", bm}, {"cm", cm}, {"sys", sys}};
    for (const auto& p : pairs) {
        const std::string n = p.name;
        Label* fromLua = globalObject<Label>(p.name);
        ASSERT_NE(fromLua, nullptr) << n;
        // The two labels must be separate objects, or every comparison after this would hold
        // trivially.
        EXPECT_NE(fromLua, p.cpp);
        EXPECT_EQ(eval(n + ":getString()"), p.cpp->getString()) << n;
        Size cs = p.cpp->getContentSize();
        // Two labels that both failed to lay out would have equal sizes of 0, so the width must be
        // positive for the match to mean anything.
        EXPECT_GT(cs.width, 0) << n;
        // Collects content size, dimensions, line count and alignments in one text. The two
        // alignment digits are written without a gap: the system font label has dimensions "40x30"
        // and ends in "12", for CENTER and BOTTOM. The Lua expression below has to build the same
        // layout character for character.
        std::ostringstream want;
        want << cs.width << "x" << cs.height << " " << p.cpp->getDimensions().width << "x" << p.cpp->getDimensions().height << " "
             << p.cpp->getStringNumLines() << " " << int(p.cpp->getHorizontalAlignment()) << int(p.cpp->getVerticalAlignment());
        lua_pushnumber(L, cs.width);
        lua_setglobal(L, "__w");
        // eval takes an expression, so a function literal is called on the spot to give the two
        // size tables the short names c and d. The numbers are compared as text, which works only
        // for sizes that the stream and Lua print alike, such as whole numbers.
        EXPECT_EQ(eval("(function(c, d) return string.format('%s', c.width) .. 'x' .. c.height .. ' ' .. d.width .. 'x' .. "
                       "d.height .. ' ' .. " + n + ":getStringNumLines() .. ' ' .. " + n + ":getHorizontalAlignment() .. " + n +
                       ":getVerticalAlignment() end)(" + n + ":getContentSize(), " + n + ":getDimensions())"),
                  want.str())
            << n;
        // Equal sizes alone would not show that the script reached the right font source, so the
        // label type is compared too.
        EXPECT_EQ(fromLua->getLabelType(), p.cpp->getLabelType()) << n;
    }
    // The char map's cells are 8 wide, so the four characters of "0123" give 4 * 8 = 32.
    EXPECT_EQ(eval("cm:getContentSize().width .. ' ' .. cm:getStringLength() .. ' ' .. tolua.type(cm:getLetter(1))"), "32 4 cc.Sprite");
    // No module declares cc.FontAtlas yet: the atlas reaches Lua as nil.
    EXPECT_NE(ttf->getFontAtlas(), nullptr);
    // select counts a nil that is returned but not an absent value, so 1 shows that the call
    // pushes one nil and does not return nothing.
    EXPECT_EQ(eval("select('#', ttf:getFontAtlas())"), "1");
    EXPECT_EQ(eval("bm:getBMFontFilePath() == bmfont"), "true");
    EXPECT_EQ(eval("sys:getSystemFontName() .. ' ' .. sys:getSystemFontSize() .. ' ' .. tostring(sys:getLetter(0))"),
              "DejaVu Sans 16 nil")
        << "a system-font label has no letters";
    ASSERT_EQ(run("for _, l in ipairs({ttf, bm, cm, sys}) do l:release() end"), "");
}

// What the rows add to the engine operations: defaults, kept values, nil
// and numbers as texts, and the TTF table's glyph text copied into the label.
TEST_F(LblbLabelTest, RowsPassDefaultsAndKeepTheirValues)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    ASSERT_EQ(run("l = cc.Label:createWithTTF({fontFilePath = font, fontSize = 18}, 'abc'); l:retain()"), "");
    // This is the same object as the script's l. The test changes it through Lua and reads it back
    // through C++, so a value the binding drops or alters shows up here.
    Label* label = globalObject<Label>("l");
    ASSERT_NE(label, nullptr);

    // The first call gives each setting a value other than its default, so the second call,
    // without arguments, has something to reset. Without it the checks below could pass on a fresh
    // label's initial values.
    ASSERT_EQ(run("l:enableShadow({r = 1, g = 2, b = 3, a = 4}, {width = 5, height = 6}, 7); l:enableShadow()"), "");
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_TRUE(label->getShadowOffset().equals(Size(2, -2)));
    EXPECT_EQ(label->getShadowBlurRadius(), 0);
    EXPECT_EQ(label->getShadowColor(), Color3B(0, 0, 0));
    EXPECT_FLOAT_EQ(label->getShadowOpacity(), 1.0f);
    // With a colour alone, the offset and blur still come from the defaults. An alpha of 255
    // matches the full opacity seen above.
    ASSERT_EQ(run("l:enableShadow({r = 255, g = 0, b = 0, a = 255})"), "");
    EXPECT_EQ(label->getShadowColor(), Color3B(255, 0, 0));
    EXPECT_TRUE(label->getShadowOffset().equals(Size(2, -2))) << "only the colour changes";

    // setWidth replaces only the width: 80 by 40 becomes 90 by 40.
    ASSERT_EQ(run("l:setDimensions(80, 40); l:setWidth(90)"), "");
    EXPECT_EQ(eval("l:getWidth() .. ' ' .. l:getHeight()"), "90 40");
    ASSERT_EQ(run("l:setHeight(-5)"), "");
    EXPECT_EQ(eval("l:getWidth() .. ' ' .. l:getHeight()"), "90 0") << "a negative unsigned saturates at 0";
    // A single argument changes the horizontal alignment and keeps the vertical one: (1, 2)
    // followed by (2) leaves 2 and 2. getTextAlignment follows the horizontal value, hence "222".
    ASSERT_EQ(run("l:setAlignment(1, 2); l:setAlignment(2)"), "");
    EXPECT_EQ(eval("l:getHorizontalAlignment() .. l:getVerticalAlignment() .. l:getTextAlignment()"), "222");
    // Setting vertical to 0 and horizontal to 1 gives "101". Unlike "222", this text tells the
    // getters apart, since the middle digit is the vertical one.
    ASSERT_EQ(run("l:setVerticalAlignment(0); l:setHorizontalAlignment(1)"), "");
    EXPECT_EQ(eval("l:getHorizontalAlignment() .. l:getVerticalAlignment() .. l:getTextAlignment()"), "101");

    // nil is accepted as an empty text and does not raise an error. The brackets make the empty
    // result visible in the compared string.
    ASSERT_EQ(run("l:setString(nil)"), "");
    EXPECT_EQ(eval("'[' .. l:getString() .. ']' .. l:getStringLength()"), "[]0");
    ASSERT_EQ(run("l:setString(12.5)"), "");
    EXPECT_EQ(eval("l:getString()"), "12.5");
    // "12.5" has four characters, so its letters are 0 to 3. Index 4 is just past the end and -1
    // just before the start, and both give nil.
    EXPECT_EQ(eval("tostring(l:getLetter(4)) .. ' ' .. tostring(l:getLetter(-1)) .. ' ' .. tolua.type(l:getLetter(0))"),
              "nil nil cc.Sprite");

    // 300 does not fit a byte: 300 - 256 = 44 is what the blue channel reads back.
    ASSERT_EQ(run("l:setTextColor({r = 10, g = 20, b = 300})"), "");
    EXPECT_EQ(eval("(function(c) return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a end)(l:getTextColor())"), "10 20 44 0")
        << "bytes keep their low 8 bits; an absent a reads 0";
    // One argument passes outline size -1: the colour is kept, the effect
    // is not switched on.
    ASSERT_EQ(run("l:enableOutline({r = 0, g = 0, b = 255, a = 255})"), "");
    EXPECT_EQ(label->getEffectColor(), Color4B(0, 0, 255, 255));
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    // With a size of 2 the same colour does switch the effect on, the counterpart of the
    // one-argument call above.
    ASSERT_EQ(run("l:enableOutline({r = 0, g = 0, b = 255, a = 255}, 2)"), "");
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getOutlineSize(), 2);
    // Besides the effect, this clears the width of 90 left from the earlier calls, so the line
    // width set next is not tested on top of fixed dimensions.
    ASSERT_EQ(run("l:disableEffect(); l:setDimensions(0, 0)"), "");
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    ASSERT_EQ(run("l:setClipMarginEnabled(true); l:setMaxLineWidth(33); l:setAdditionalKerning(1.5)"), "");
    EXPECT_EQ(eval("tostring(l:isClipMarginEnabled()) .. l:getMaxLineWidth() .. ' ' .. l:getAdditionalKerning()"), "true33 1.5");

    // The glyph text of the table lives in a Lua string; the label keeps a
    // copy, so the text outlives the table and its string.
    ASSERT_EQ(run(R"(
        local glyphs = string.rep("xyz", 3) .. "!"
        ok = l:setTTFConfig({fontFilePath = font, fontSize = 14, glyphs = 3, customGlyphs = glyphs})
        glyphs = nil
        collectgarbage("collect")
        local junk = {}
        for i = 1, 2000 do junk[i] = string.rep(string.char(65 + i % 26), 10) end
    )"),
              "");
    EXPECT_EQ(eval("ok"), "true");
    // The label holds its own text, not the Lua string's bytes.
    ASSERT_EQ(run("kept = string.rep('k', 5); ok = l:setTTFConfig({fontFilePath = font, fontSize = 14, glyphs = 3, "
                  "customGlyphs = kept})"),
              "");
    // Fetches the very string that was passed as customGlyphs. Its bytes stay valid during the
    // checks because both the global and the stack still refer to it.
    lua_getglobal(L, "kept");
    const char* luaBytes = lua_tostring(L, -1);
    ASSERT_NE(label->getTTFConfig().customGlyphs, nullptr);
    // The casts to void pointers make this a comparison of addresses, while the next check
    // compares the text. Together they show a copy: other memory with the same five characters.
    EXPECT_NE(static_cast<const void*>(label->getTTFConfig().customGlyphs), static_cast<const void*>(luaBytes));
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "kkkkk");
    // Empties the stack, which also drops the reference to the string that lua_getglobal pushed.
    lua_settop(L, 0);
    // The glyph string is built at run time and held by one local, so clearing that local leaves
    // the collector free to take it. The junk strings are ten bytes long, the same length as
    // "xyzxyzxyz!", so they are likely to land in the freed memory and spoil the text of a label
    // that had kept only a pointer.
    ASSERT_EQ(run(R"(
        local glyphs = string.rep("xyz", 3) .. "!"
        ok = l:setTTFConfig({fontFilePath = font, fontSize = 14, glyphs = 3, customGlyphs = glyphs})
        glyphs = nil
        kept = nil
        collectgarbage("collect")
        local junk = {}
        for i = 1, 2000 do junk[i] = string.rep(string.char(65 + i % 26), 10) end
    )"),
              "");
    ASSERT_NE(label->getTTFConfig().customGlyphs, nullptr);
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "xyzxyzxyz!");
    // The function returns six values but eval reports the first, so this checks the font path
    // alone. The next check joins the other five into one string.
    EXPECT_EQ(eval("(function(c) return c.fontFilePath == font, c.fontSize, c.glyphs, c.customGlyphs, "
                   "tostring(c.distanceFieldEnabled), c.outlineSize end)(l:getTTFConfig())"),
              "true");
    // The table passed in had no distanceFieldEnabled or outlineSize, so the false and 0 at the
    // end are the defaults read for absent keys.
    EXPECT_EQ(eval("(function(c) return c.fontSize .. ' ' .. c.glyphs .. ' ' .. c.customGlyphs .. ' ' .. "
                   "tostring(c.distanceFieldEnabled) .. ' ' .. c.outlineSize end)(l:getTTFConfig())"),
              "14 3 xyzxyzxyz! false 0");
    // Only a font path: the size is 0, for which no atlas is made.
    EXPECT_EQ(eval("l:setTTFConfig({fontFilePath = font})"), "false");
    // A font file that cannot be found is reported by a false return, not by a Lua error. The
    // bitmap font and char map setters below do the same.
    EXPECT_EQ(eval("tostring(l:setTTFConfig({fontFilePath = 'no-such-font.ttf', fontSize = 12}))"), "false");
    EXPECT_EQ(eval("tostring(l:setBMFontFilePath('no-such.fnt')) .. ' ' .. tostring(l:setCharMap('no-such.png', 8, 8, 48))"),
              "false false");
    // The label takes a good char map right after the failed calls, so a failure does not leave it
    // unusable.
    EXPECT_EQ(eval("tostring(l:setCharMap(charmap, 8, 8, 48))"), "true");
    EXPECT_EQ(eval("tostring(l:setCharMap(cc.LabelAtlas:_create('1', charmap, 8, 8, 48):getTexture(), 8, 8, 48))"), "true")
        << "a texture first takes the texture form";
    EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
    // The offset table may lack y: {x = 1} is accepted.
    EXPECT_EQ(eval("tostring(l:setBMFontFilePath(bmfont, {x = 1}))"), "true");
    ASSERT_EQ(run("l:release()"), "");

    // The short creation forms pass the table's defaults.
    ASSERT_EQ(run("bm = cc.Label:createWithBMFont(bmfont, 'ab'); sys = cc.Label:createWithSystemFont('ab', 'DejaVu Sans', 12)"), "");
    // These two labels are not retained, so they are valid only until the pool is next cleared.
    // All reads of them stay within this test.
    Label* bm = globalObject<Label>("bm");
    Label* sys = globalObject<Label>("sys");
    ASSERT_TRUE(bm && sys);
    EXPECT_EQ(bm->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(bm->getMaxLineWidth(), 0u);
    EXPECT_EQ(bm->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_TRUE(sys->getDimensions().equals(Size::ZERO));
    EXPECT_EQ(sys->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(sys->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_FLOAT_EQ(sys->getSystemFontSize(), 12);
}

// Every function of the label classes called with nil, wrong types,
// destroyed receivers and arguments, NaN and huge numbers: a Lua error or a
// return, never a crash; the labels still lay out and draw afterwards, and
// node and batch functions called on a label leave its letters sound.
TEST_F(LblbLabelTest, HostileCallsRaiseOrReturn)
{
    // This fixture is used in place of the plain GL context because the test ends by drawing,
    // which needs its renderer.
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    // live retains an object and records it in keep, so the end of the test can release all of
    // them in one loop. dead and deadAtlas skip it on purpose: only the pool holds them. The order
    // of instances matters, as later steps use index 2 for the TTF label and index 4 for the char
    // map label.
    ASSERT_EQ(run(R"(
        dead = cc.Label:create()
        keep = {}
        local function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        instances = {
            live(cc.Label:create()),
            live(cc.Label:createWithTTF({fontFilePath = font, fontSize = 12}, "Hostile text")),
            live(cc.Label:createWithBMFont(bmfont, "bm text")),
            live(cc.Label:createWithCharMap(charmap, 8, 8, 48)),
            live(cc.Label:createWithSystemFont("sys", "DejaVu Sans", 12)),
        }
        instances[4]:setString("0123")
        atlases = {
            live(cc.LabelAtlas:_create()),
            live(cc.LabelAtlas:_create("0123", charmap, 8, 8, 48)),
            live(cc.AtlasNode:create(charmap, 8, 8, 4)),
        }
        deadAtlas = cc.LabelAtlas:_create("1", charmap, 8, 8, 48)
    )"),
              "");
    // Clearing the pool frees the two objects that were not retained while their Lua globals
    // remain. The next check makes sure they really are destroyed, or the calls on dead receivers
    // would be exercising live ones.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(eval("tolua.isnull(dead) and tolua.isnull(deadAtlas)"), "true");
    // values carries its own n because its first entry is nil, which would stop ipairs at once.
    // Looping to n + 1 adds a second nil at the end. Each function is tried with 2, 3, 4 and 6
    // arguments on wrong, destroyed and live receivers. pcall swallows the errors that are
    // expected. The skip list leaves out retain and release, which would upset the counts that the
    // closing release loop relies on, and names starting with "__" are metamethods.
    std::string error = run(R"(
        local values = {n = 18, nil, true, "text", 0/0, 1e300, -1e300, 2^31, -2^53, {}, {x = 0/0, y = 1e300, 1, 2, 3},
                        print, dead, cc.Director:getInstance(), instances[2], atlases[2]:getTexture(), charmap,
                        {fontFilePath = font, fontSize = 2^31, glyphs = 3}, {fontFilePath = font, fontSize = 0/0, glyphs = -7,
                        customGlyphs = 5, outlineSize = 1e300}}
        local calls = 0
        local function hammer(f, self)
            for i = 1, values.n + 1 do
                for j = 1, values.n + 1, 2 do
                    pcall(f, self, values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i])
                    pcall(f, self, values[i], values[j], values[i], values[j])
                    pcall(f, self, values[i], values[j], values[i], values[j], values[i], values[j])
                    calls = calls + 4
                end
            end
        end
        -- The batch node's and node's functions run on labels too.
        local targets = {["cc.Label"] = instances, ["cc.AtlasNode"] = atlases, ["cc.LabelAtlas"] = {atlases[1], atlases[2]},
                         ["cc.SpriteBatchNode"] = instances, ["cc.Node"] = {instances[2], instances[4]}}
        local skip = {release = true, retain = true, removeFromParent = true, cleanup = true, setParent = true}
        for className, live in pairs(targets) do
            local mt = debug.getregistry()[className]
            for name, f in pairs(mt) do
                if type(f) == "function" and not name:find("^__") and not skip[name] then
                    for _, self in ipairs({5, "x", {}, dead, deadAtlas, cc.Label, cc.Node:create()}) do hammer(f, self) end
                    for _, self in ipairs(live) do hammer(f, self) end
                    hammer(f, nil)
                end
            end
        end
        __calls = calls
    )");
    // An empty text means the script itself ran to its end, since errors from the hammered
    // functions are caught inside it.
    EXPECT_EQ(error, "");
    // Guards against a loop that found no functions and so proved nothing. One hammer run makes 19
    // * 10 * 4 = 760 calls, so the limit is passed after 14 runs.
    EXPECT_GT(std::stoi(eval("__calls")), 10000);

    // The labels are still sound: new text lays out and draws.
    ASSERT_EQ(run(R"(
        scene = cc.Node:create()
        scene:retain()
        for i, l in ipairs(instances) do
            l:setTTFConfig({fontFilePath = font, fontSize = 10})
            l:setDimensions(0, 0)
            l:setAlignment(0, 0)
            l:setString("ok " .. i)
            scene:addChild(l)
        end
        for i, a in ipairs(atlases) do
            if a.setString then a:initWithString("12", charmap, 8, 8, 48); a:setString("21" .. i) end
            a:setQuadsToDraw(1e300)
            scene:addChild(a)
        end
    )"),
              "");
    // Letters taken from a label survive node and batch calls on it.
    ASSERT_EQ(run(R"(
        local l = instances[2]
        local letter = l:getLetter(1)
        assert(letter ~= nil)
        l:removeAllChildren()
        if l.getDescendants then l:getDescendants() end
        l:setString("letters again")
        letter = l:getLetter(3)
        assert(letter ~= nil and not tolua.isnull(letter))
        letter:setPosition(5, 5)
        assert(l:getLetter(99) == nil)
    )"),
              "");
    // Two frames are drawn so that the second visit works on whatever the first left in the labels
    // and the renderer.
    for (int frame = 0; frame < 2; ++frame) {
        gl.clear();
        Node* scene = globalObject<Node>("scene");
        ASSERT_NE(scene, nullptr);
        // visit only queues the draw commands of the scene; render then carries them out, so both
        // are needed for the labels to be drawn.
        scene->visit(gl.renderer.get(), Mat4::IDENTITY, 0);
        gl.renderer->render();
    }
    // The text is the one set in the letter script, which replaced "ok 2"; "letters again" has 7 +
    // 1 + 5 = 13 characters.
    EXPECT_EQ(eval("instances[2]:getString() .. ' ' .. instances[2]:getStringLength()"), "letters again 13");
    EXPECT_GT(std::stof(eval("instances[2]:getContentSize().width")), 0);
    // The scene lets go of its children first, then goes itself, and only then are the holds
    // recorded in keep given back.
    ASSERT_EQ(run("scene:removeAllChildren(); scene:release(); for _, o in ipairs(keep) do o:release() end"), "");
}

// Label atlases and atlas nodes made from Lua equal the same made in C++,
// in each creation and initialisation form.
TEST_F(LblbLabelTest, AtlasLabelsFromLuaMatchCpp)
{
    corvid::test::GLTestContext gl;
    ASSERT_TRUE(gl.ok());
    corvid::test::TempDir dir;
    const std::string charmap = corvid::test::fixture("atlas/charmap.png");
    {
        // The image is copied beside the property list written below, which names it as "map.png"
        // without a directory. Binary mode keeps the PNG's bytes unchanged.
        std::ifstream in(charmap, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        corvid::test::writeFile(dir.file("map.png"), bytes.str());
    }
    // firstChar 65 is the code of 'A', so the text "ABC" uses the first three cells of the map.
    // The cell size matches the 8 by 8 passed in the other forms.
    corvid::test::writeFile(dir.file("map.plist"), "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                                   "<key>textureFilename</key><string>map.png</string>"
                                                   "<key>itemWidth</key><integer>8</integer>"
                                                   "<key>itemHeight</key><integer>8</integer>"
                                                   "<key>firstChar</key><integer>65</integer></dict></plist>");
    setGlobal("plist", dir.file("map.plist"));
    // Covers creation from an image, from a property list and without arguments, and initialising
    // from a texture. byTexture is initialised twice: the second call names a missing file and
    // must fail while leaving the atlas as the first made it, which the loop below checks.
    ASSERT_EQ(run(R"(
        keep = {}
        local function live(obj) obj:retain(); keep[#keep + 1] = obj; return obj end
        file = live(cc.LabelAtlas:_create("0123", charmap, 8, 8, 48))
        fnt = live(cc.LabelAtlas:_create("ABC", plist))
        empty = live(cc.LabelAtlas:_create())
        node = live(cc.AtlasNode:create(charmap, 8, 8, 4))
        tex = file:getTexture()
        byTexture = live(cc.LabelAtlas:_create())
        okTexture = byTexture:initWithString("321", tex, 8, 8, 48)
        okMissing = byTexture:initWithString("1", "no-such.png", 8, 8, 48)
        mapLabel = live(cc.Label:createWithCharMap(tex, 8, 8, 48))
        mapLabel:setString("12")
    )"),
              "");
    EXPECT_EQ(eval("okTexture"), "true");
    EXPECT_EQ(eval("okMissing"), "false");
    EXPECT_EQ(eval("tolua.type(file) .. ' ' .. tolua.type(empty) .. ' ' .. tolua.type(node) .. ' ' .. tolua.type(tex)"),
              "cc.LabelAtlas cc.LabelAtlas cc.AtlasNode cc.Texture2D");
    // An atlas made without arguments has an empty text, not nil; joining a nil with .. would
    // raise an error.
    EXPECT_EQ(eval("'[' .. empty:getString() .. ']'"), "[]");

    LabelAtlas* file = LabelAtlas::create("0123", charmap, 8, 8, 48);
    LabelAtlas* fnt = LabelAtlas::create("ABC", dir.file("map.plist"));
    AtlasNode* node = AtlasNode::create(charmap, 8, 8, 4);
    ASSERT_TRUE(file && fnt && node);
    // A null text skips the string check, as a plain atlas node has no getString. byTexture is
    // paired with the "0123" atlas only for its cell measures, because its own text is shorter.
    const struct {
        const char* name;
        AtlasNode* cpp;
        const char* text;
    } pairs[] = {{"file", file, "0123"}, {"fnt", fnt, "ABC"}, {"node", node, nullptr}, {"byTexture", file, nullptr}};
    for (const auto& p : pairs) {
        const std::string n = p.name;
        AtlasNode* fromLua = globalObject<AtlasNode>(p.name);
        ASSERT_NE(fromLua, nullptr) << n;
        std::ostringstream want;
        // byTexture holds "321", three cells of 8, so its size is 24 by 8 with 3 quads, whereas
        // its C++ partner has four characters. Its expected text is therefore written out by hand.
        if (n != "byTexture")
            want << p.cpp->getContentSize().width << "x" << p.cpp->getContentSize().height << " " << p.cpp->getQuadsToDraw();
        else
            want << "24x8 3";
        EXPECT_EQ(eval("(function(c) return c.width .. 'x' .. c.height end)(" + n + ":getContentSize()) .. ' ' .. " + n +
                       ":getQuadsToDraw()"),
                  want.str())
            << n;
        // Cell width and cells per row are read from the C++ objects on both sides, as the atlas
        // node registers no Lua getters for them.
        EXPECT_EQ(fromLua->getItemWidth(), p.cpp->getItemWidth()) << n;
        EXPECT_EQ(fromLua->getItemsPerRow(), p.cpp->getItemsPerRow()) << n;
        if (p.text) {
            EXPECT_EQ(eval(n + ":getString()"), p.text) << n;
        }
    }
    EXPECT_EQ(eval("mapLabel:getString() .. ' ' .. mapLabel:getContentSize().width"), "12 16") << "the texture form of a char map";

    // The count is an integer, and a fraction is cut off, not rounded: 2.7 becomes 2.
    ASSERT_EQ(run("file:setQuadsToDraw(2.7)"), "");
    EXPECT_EQ(eval("file:getQuadsToDraw()"), "2");
    // A number is taken as its text, so 42 becomes "42". The width falls from 4 * 8 = 32 to 2 * 8
    // = 16, which shows that the new text was laid out.
    ASSERT_EQ(run("file:setString(42)"), "");
    EXPECT_EQ(eval("file:getString() .. ' ' .. file:getQuadsToDraw() .. ' ' .. file:getContentSize().width"), "42 2 16");
    // 2^40 does not fit in 32 bits. The check is only that these calls return without a Lua error;
    // the count that results is not examined.
    ASSERT_EQ(run("node:setTexture(tex); node:setQuadsToDraw(2^40); node:updateAtlasValues(); file:updateAtlasValues()"), "");
    // The texture set from Lua must come back as an equal Lua value, not merely as some texture of
    // the same type.
    EXPECT_EQ(eval("node:getTexture() == tex"), "true");
    EXPECT_EQ(eval("select('#', node:getTextureAtlas())"), "1");
    ASSERT_EQ(run("for _, o in ipairs(keep) do o:release() end"), "");
}
