// The label classes of the core module: one row per Lua method.

#include "lua/bindings/cc/LuaCoreLabelRows.h"

#include "lua/LuaBinderRecords.h"
#include "lua/bindings/cc/LuaCoreClassRows.h"

#include "2d/AtlasNode.h"
#include "2d/text/FontAtlas.h"
#include "2d/text/Label.h"
#include "2d/text/LabelAtlas.h"
#include "2d/Sprite.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace cc {

using namespace lua;

namespace {

// ---- cc.Label ----

// Creation forms with their trailing defaults.
Label* labelBMFont2(const std::string& file, const std::string& text) { return Label::createWithBMFont(file, text); }
// A function bound by its address loses its default arguments, so a shorter form needs a wrapper
// of its own; leaving an argument out of the call here lets the compiler fill in the default that
// Label declares. The digit is the number of Lua arguments the form takes.
Label* labelBMFont3(const std::string& file, const std::string& text, TextHAlignment h) { return Label::createWithBMFont(file, text, h); }
Label* labelBMFont4(const std::string& file, const std::string& text, TextHAlignment h, int maxLineWidth)
{
    return Label::createWithBMFont(file, text, h, maxLineWidth);
}
Label* labelBMFont5(const std::string& file, const std::string& text, TextHAlignment h, int maxLineWidth, const Vec2& offset)
{
    return Label::createWithBMFont(file, text, h, maxLineWidth, offset);
}

// Numbering starts at 3 because text, font and size have to be given; dimensions and the two
// alignments are what a script may leave out, from the right.
Label* labelSystemFont3(const std::string& text, const std::string& font, float size) { return Label::createWithSystemFont(text, font, size); }
Label* labelSystemFont4(const std::string& text, const std::string& font, float size, const Size& dimensions)
{
    return Label::createWithSystemFont(text, font, size, dimensions);
}
Label* labelSystemFont5(const std::string& text, const std::string& font, float size, const Size& dimensions, TextHAlignment h)
{
    return Label::createWithSystemFont(text, font, size, dimensions, h);
}
// The full form. Arguments can be dropped from the end alone, so a script that wants to set v must
// still give dimensions and h.
Label* labelSystemFont6(const std::string& text, const std::string& font, float size, const Size& dimensions, TextHAlignment h,
                        TextVAlignment v)
{
    return Label::createWithSystemFont(text, font, size, dimensions, h, v);
}

// The name of an overloaded function is ambiguous by itself, so the declared pointer type picks
// one overload, and constexpr lets the pointer serve as a template argument in the rows below. The
// texture and file forms both take four arguments and differ in the type of the first.
constexpr Label* (*labelCharMapTexture)(Texture2D*, int, int, int) = &Label::createWithCharMap;
constexpr Label* (*labelCharMapFile)(const std::string&, int, int, int) = &Label::createWithCharMap;
constexpr Label* (*labelCharMapPlist)(const std::string&) = &Label::createWithCharMap;

// Member versions of the same three overloads. Their pointer type includes Label::, so they are
// bound with M<...> and need a receiver, where the creators above are bound with S<...>.
constexpr bool (Label::*labelSetCharMapTexture)(Texture2D*, int, int, int) = &Label::setCharMap;
constexpr bool (Label::*labelSetCharMapFile)(const std::string&, int, int, int) = &Label::setCharMap;
constexpr bool (Label::*labelSetCharMapPlist)(const std::string&) = &Label::setCharMap;

// The configuration read from the TTF table points into the table's Lua
// strings; the label copies the glyph text it keeps.
bool labelSetTTFConfig(Label* self, const TTFConfig& config) { return self->setTTFConfig(config); }

// Wrappers that take self first stand in for member functions and are bound with F<...>. The digit
// leaves self out of the count, so labelSetBMFont1 answers setBMFontFilePath(file).
bool labelSetBMFont1(Label* self, const std::string& file) { return self->setBMFontFilePath(file); }
bool labelSetBMFont2(Label* self, const std::string& file, const Vec2& offset) { return self->setBMFontFilePath(file, offset); }

// Four forms, from no argument to three. A colour, offset or blur the script leaves out takes the
// default of Label::enableShadow, so a changed default reaches Lua without an edit here.
void labelShadow0(Label* self) { self->enableShadow(); }
void labelShadow1(Label* self, const Color4B& color) { self->enableShadow(color); }
void labelShadow2(Label* self, const Color4B& color, const Size& offset) { self->enableShadow(color, offset); }
void labelShadow3(Label* self, const Color4B& color, const Size& offset, int blur) { self->enableShadow(color, offset, blur); }

void labelOutline1(Label* self, const Color4B& color) { self->enableOutline(color); }
void labelOutline2(Label* self, const Color4B& color, int size) { self->enableOutline(color, size); }

// Both overloads are reached through setAlignment: two arguments set the horizontal and vertical
// alignment, one goes to the overload for the horizontal alone.
constexpr void (Label::*labelSetAlignment2)(TextHAlignment, TextVAlignment) = &Label::setAlignment;
constexpr void (Label::*labelSetAlignment1)(TextHAlignment) = &Label::setAlignment;

// A DEFAULTS row lists its forms by rising argument count, one more each time, as enableShadow
// does with 0, 1, 2 and 3; a new trailing default needs a new wrapper at the end of its row. An
// OVERLOADED row holds forms that may share a count: two forms of setCharMap take four arguments,
// and the type of the first tells them apart. M takes a member function, F a free function with
// self first, S one without a receiver.
const MethodRow kLabelRows[] = {
    row<SINGLE>("isClipMarginEnabled", M<&Label::isClipMarginEnabled>{}),
    row<DEFAULTS>("enableShadow", F<labelShadow0>{}, F<labelShadow1>{}, F<labelShadow2>{}, F<labelShadow3>{}),
    row<SINGLE>("setDimensions", M<&Label::setDimensions>{}),
    row<SINGLE>("getString", M<&Label::getString>{}),
    row<SINGLE>("getHeight", M<&Label::getHeight>{}),
    row<SINGLE>("disableEffect", M<&Label::disableEffect>{}),
    row<SINGLE>("setTTFConfig", F<labelSetTTFConfig>{}),
    row<SINGLE>("getTextColor", M<&Label::getTextColor>{}),
    row<SINGLE>("setWidth", M<&Label::setWidth>{}),
    row<SINGLE>("getMaxLineWidth", M<&Label::getMaxLineWidth>{}),
    row<SINGLE>("getHorizontalAlignment", M<&Label::getHorizontalAlignment>{}),
    row<SINGLE>("setClipMarginEnabled", M<&Label::setClipMarginEnabled>{}),
    row<SINGLE>("setString", M<&Label::setString>{}),
    row<SINGLE>("setSystemFontName", M<&Label::setSystemFontName>{}),
    row<DEFAULTS>("setBMFontFilePath", F<labelSetBMFont1>{}, F<labelSetBMFont2>{}),
    row<SINGLE>("getFontAtlas", M<&Label::getFontAtlas>{}),
    row<SINGLE>("setLineHeight", M<&Label::setLineHeight>{}),
    row<SINGLE>("setSystemFontSize", M<&Label::setSystemFontSize>{}),
    row<SINGLE>("updateContent", M<&Label::updateContent>{}),
    row<SINGLE>("getStringLength", M<&Label::getStringLength>{}),
    row<SINGLE>("setLineBreakWithoutSpace", M<&Label::setLineBreakWithoutSpace>{}),
    row<SINGLE>("getStringNumLines", M<&Label::getStringNumLines>{}),
    row<DEFAULTS>("enableOutline", F<labelOutline1>{}, F<labelOutline2>{}),
    row<SINGLE>("getAdditionalKerning", M<&Label::getAdditionalKerning>{}),
    row<OVERLOADED, 1>("setCharMap", M<labelSetCharMapTexture>{}, M<labelSetCharMapFile>{}, M<labelSetCharMapPlist>{}),
    row<SINGLE>("getDimensions", M<&Label::getDimensions>{}),
    row<SINGLE>("setMaxLineWidth", M<&Label::setMaxLineWidth>{}),
    row<SINGLE>("getSystemFontName", M<&Label::getSystemFontName>{}),
    row<SINGLE>("setVerticalAlignment", M<&Label::setVerticalAlignment>{}),
    row<SINGLE>("getLineHeight", M<&Label::getLineHeight>{}),
    row<SINGLE>("getTTFConfig", M<&Label::getTTFConfig>{}),
    row<SINGLE>("getVerticalAlignment", M<&Label::getVerticalAlignment>{}),
    row<SINGLE>("setTextColor", M<&Label::setTextColor>{}),
    row<SINGLE>("setHeight", M<&Label::setHeight>{}),
    row<SINGLE>("getWidth", M<&Label::getWidth>{}),
    row<SINGLE>("enableGlow", M<&Label::enableGlow>{}),
    row<SINGLE>("getLetter", M<&Label::getLetter>{}),
    row<SINGLE>("setAdditionalKerning", M<&Label::setAdditionalKerning>{}),
    row<SINGLE>("getSystemFontSize", M<&Label::getSystemFontSize>{}),
    row<SINGLE>("getTextAlignment", M<&Label::getTextAlignment>{}),
    row<SINGLE>("getBMFontFilePath", M<&Label::getBMFontFilePath>{}),
    row<SINGLE>("setHorizontalAlignment", M<&Label::setHorizontalAlignment>{}),
    row<OVERLOADED, 1>("setAlignment", M<labelSetAlignment2>{}, M<labelSetAlignment1>{}),
    row<SINGLE>("requestSystemFontRefresh", M<&Label::requestSystemFontRefresh>{}),
    row<DEFAULTS>("createWithBMFont", S<labelBMFont2>{}, S<labelBMFont3>{}, S<labelBMFont4>{}, S<labelBMFont5>{}),
    row<SINGLE>("create", S<&Label::create>{}),
    row<OVERLOADED_BARE, 1>("createWithCharMap", S<labelCharMapTexture>{}, S<labelCharMapFile>{}, S<labelCharMapPlist>{}),
    row<DEFAULTS>("createWithSystemFont", S<labelSystemFont3>{}, S<labelSystemFont4>{}, S<labelSystemFont5>{}, S<labelSystemFont6>{}),
};

// ---- cc.AtlasNode ----

// The atlas and texture must be live objects: nil is refused, since a node
// without them draws nothing and the scripts never mean that.
const MethodRow kAtlasNodeRows[] = {
    row<SINGLE>("updateAtlasValues", M<&AtlasNode::updateAtlasValues>{}),
    row<SINGLE>("getTexture", M<&AtlasNode::getTexture>{}),
    row<SINGLE>("setTextureAtlas", M<&AtlasNode::setTextureAtlas>{}),
    row<SINGLE>("getTextureAtlas", M<&AtlasNode::getTextureAtlas>{}),
    row<SINGLE>("getQuadsToDraw", M<&AtlasNode::getQuadsToDraw>{}),
    row<SINGLE>("setTexture", M<&AtlasNode::setTexture>{}),
    // The node draws no more quads than its atlas holds, whatever the count.
    row<SINGLE>("setQuadsToDraw", M<&AtlasNode::setQuadsToDraw>{}),
    row<SINGLE>("create", S<&AtlasNode::create>{}),
};

// ---- cc.LabelAtlas ----

constexpr bool (LabelAtlas::*labelAtlasInitFnt)(const std::string&, const std::string&) = &LabelAtlas::initWithString;
// This form and the texture form below both take five arguments; the second one, a file name or a
// Texture2D, separates them. The form above stands apart by its count of two.
constexpr bool (LabelAtlas::*labelAtlasInitFile)(const std::string&, const std::string&, int, int, int) = &LabelAtlas::initWithString;
constexpr bool (LabelAtlas::*labelAtlasInitTexture)(const std::string&, Texture2D*, int, int, int) = &LabelAtlas::initWithString;

// The three create overloads take 0, 5 and 2 arguments, so the count alone identifies the form,
// unlike initWithString.
constexpr LabelAtlas* (*labelAtlasCreate0)() = &LabelAtlas::create;
constexpr LabelAtlas* (*labelAtlasCreateFile)(const std::string&, const std::string&, int, int, int) = &LabelAtlas::create;
constexpr LabelAtlas* (*labelAtlasCreateFnt)(const std::string&, const std::string&) = &LabelAtlas::create;

const MethodRow kLabelAtlasRows[] = {
    row<SINGLE>("setString", M<&LabelAtlas::setString>{}),
    row<OVERLOADED, 5>("initWithString", M<labelAtlasInitFnt>{}, M<labelAtlasInitFile>{}, M<labelAtlasInitTexture>{}),
    row<SINGLE>("updateAtlasValues", M<&LabelAtlas::updateAtlasValues>{}),
    row<SINGLE>("getString", M<&LabelAtlas::getString>{}),
    // Registered as _create; its texts name it create.
    row<OVERLOADED_BARE, 2>("_create", S<labelAtlasCreate0>{}, S<labelAtlasCreateFile>{}, S<labelAtlasCreateFnt>{})
        .named("cc.LabelAtlas:create", "lua_cc_LabelAtlas_create"),
};

// The rows written by hand elsewhere, gathered when the class is declared
// (never at static initialisation, which would read another file's rows
// before they exist).
const MethodRow (&labelHandRows())[1]
{
    // A function-local static is built on the first call and kept, so the returned reference stays
    // valid and later calls get the same row. A reference to an array, unlike a pointer, keeps the
    // length in its type; a second hand row means changing the 1 here and in the return type.
    static const MethodRow rows[1] = {labelCreateWithTTFRow()};
    return rows;
}

// Same pattern for cc.AtlasNode. Its row comes from a call to atlasNodeBlendRow in
// LuaCoreManualBindings.cpp, because the setBlendFunc template behind it sits in that file's
// unnamed namespace.
const MethodRow (&atlasNodeHandRows())[1]
{
    static const MethodRow rows[1] = {atlasNodeBlendRow()};
    return rows;
}

} // namespace

namespace lua {

// Appends three declarations to out and leaves earlier entries alone. Each names its Lua parent
// class as a string; cc.AtlasNode is pushed before cc.LabelAtlas, which has it as parent, while
// cc.Node and cc.SpriteBatchNode are declared outside this function.
void declareLabelClasses(std::vector<ClassDecl>& out)
{
    out.push_back(declareClass<AtlasNode>("cc.Node", kAtlasNodeRows).withHandRows(atlasNodeHandRows()));
    out.push_back(declareClass<LabelAtlas>("cc.AtlasNode", kLabelAtlasRows));
    out.push_back(declareClass<Label>("cc.SpriteBatchNode", kLabelRows).withHandRows(labelHandRows()));
}

} // namespace lua
} // namespace cc
