/*
 * Draws a string as one node, either as quads stamped from a font atlas or as one sprite whose
 * texture holds the whole text. Text and layout setters record values and raise _contentDirty or
 * _systemFontDirty; visit, getContentSize, getLetter and getStringNumLines then trigger the
 * rebuild in updateContent. With an atlas, alignText has letters placed in _lettersInfo, stamps
 * them as quads and ties the letter sprites given out by getLetter to those quads. Without one,
 * createSpriteForSystemFont makes _textSprite. The label is itself the batch of atlas page 0, so
 * _batchNodes[0] is this and further pages are child batches. It holds one cache reference on its
 * atlas and gives it back when the atlas is replaced or dropped.
 */
#include "2d/text/Label.h"

#include "2d/text/Font.h"
#include "2d/text/FontAtlasCache.h"
#include "2d/text/LabelTextFormatter.h"
#include "2d/Sprite.h"
#include "2d/SceneContext.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "math/NumberRange.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

#include <algorithm>

namespace cc {

namespace {

// Starting quad capacities for the label's own batch and for the batch of a further page.
// appendQuad enlarges the list when a text needs more, so they do not limit its length.
constexpr int kLabelBatchCapacity = 30;
constexpr int kPageBatchCapacity = 29;
// Page numbers index _batchNodes directly, so this bounds how far that vector can grow. A page
// numbered 65536 or above gets no batch, and its letters are not stamped.
constexpr ssize_t kMaxPageSlots = 1 << 16;

// Maps byte channels to the 0 to 1 range used for shader uniforms: 255 gives 1.0 and 51 gives 0.2.
Color4F toColor4F(const Color4B& c)
{
    return Color4F(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

float contentScale()
{
    return SceneContext::getInstance()->getContentScaleFactor();
}

// Appends a quad, growing the list first when it is full; false when it
// cannot grow.
bool appendQuad(TextureAtlas* atlas, const V3F_C4B_T2F_Quad& quad)
{
    if (!atlas)
        return false;
    if (atlas->getTotalQuads() >= atlas->getCapacity()) {
        // Growth by a third plus one: 30 quads become 41. The plus one lets a capacity of 0 grow
        // as well.
        const ssize_t wanted = atlas->getCapacity() * 4 / 3 + 1;
        // The capacity is read again after the resize, so a quad is inserted only when there is
        // really a place for it.
        if (!atlas->resizeCapacity(wanted) || atlas->getCapacity() <= atlas->getTotalQuads()) {
            log("Label: the quad list cannot grow past %ld quads", long(atlas->getCapacity()));
            return false;
        }
    }
    // Inserting at the current total appends, so the new quad's index equals the total before the
    // call; stampLetterQuads relies on this.
    atlas->insertQuad(&quad, atlas->getTotalQuads());
    return true;
}

} // namespace

// ---- creation ----

Label* Label::create()
{
    auto* label = new (std::nothrow) Label();
    if (label)
        label->autorelease();
    return label;
}

// No texture is made here: the setters only record values, and the first visit or size query
// renders the text. A font and size equal to the defaults from reset leave _systemFontDirty low,
// and the text alone then raises _contentDirty.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label)
        return nullptr;
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    // Sides judged as floats: negative and NaN give 0, huge ones the largest side.
    label->setDimensions(truncateSaturated<unsigned>(double(dimensions.width)),
                         truncateSaturated<unsigned>(double(dimensions.height)));
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label)
        return nullptr;
    // The size is judged as a float: one no int holds (NaN, an infinity, beyond the range) is refused.
    int size = 0;
    // The file is tested before the size, so when both are bad only the missing file is reported.
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        Font::reportLoadFailure(fontFilePath, "no such file");
    } else if (!truncateToInt(double(fontSize), &size)) {
        log("Label: font size %g of \"%s\" is out of range", double(fontSize), fontFilePath.c_str());
    } else {
        TTFConfig config(fontFilePath.c_str(), size, GlyphCollection::DYNAMIC);
        if (label->setTTFConfig(config)) {
            // Sides judged as floats: negative and NaN give 0, huge ones the largest side.
            label->setDimensions(truncateSaturated<unsigned>(double(dimensions.width)),
                                 truncateSaturated<unsigned>(double(dimensions.height)));
            label->setString(text);
            label->autorelease();
            return label;
        }
    }
    // Every failure above ends here. The label was not autoreleased yet, so it is destroyed
    // directly and the caller gets null.
    delete label;
    return nullptr;
}

// The wrapping width counts only while no fixed width is set, which holds for a label made here. A
// width of -5 is taken as 0.
Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth)
{
    auto* label = new (std::nothrow) Label(nullptr, alignment);
    if (!label)
        return nullptr;
    const bool found = FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath);
    if (!found)
        Font::reportLoadFailure(ttfConfig.fontFilePath, "no such file");
    if (found && label->setTTFConfig(ttfConfig)) {
        // A negative width usually turns into a huge unsigned one; it is taken as 0 (no wrapping).
        label->setMaxLineWidth(unsigned(std::max(maxLineWidth, 0)));
        label->setString(text);
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// When the font does not load, setBMFontFilePath has already reset the label, and it is deleted
// before null is returned.
Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text, TextHAlignment alignment,
                               int maxLineWidth, const Vec2& imageOffset)
{
    auto* label = new (std::nothrow) Label(nullptr, alignment);
    if (!label)
        return nullptr;
    if (label->setBMFontFilePath(bmfontFilePath, imageOffset)) {
        // A negative width usually turns into a huge unsigned one; it is taken as 0 (no wrapping).
        label->setMaxLineWidth(unsigned(std::max(maxLineWidth, 0)));
        label->setString(text);
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// The label comes back without text, so visit draws nothing until setString is called.
Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    auto* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    if (label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    auto* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    if (label->setCharMap(texture, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    auto* label = new (std::nothrow) Label();
    if (!label)
        return nullptr;
    if (label->setCharMap(plistFile)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// A new label is brought into the system-font state by reset and stays without an atlas until one
// of the font setters loads one.
Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _hAlignment(hAlignment), _vAlignment(vAlignment), _useDistanceField(useDistanceField), _useA8Shader(useA8Shader)
{
    (void)atlas;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();

    // The event carries the purged atlas as its user data, so labels using another atlas ignore
    // it.
    _purgeTextureListener = EventListenerCustom::create("__cc_FontAtlasPurgeTextures", [this](EventCustom* event) {
        if (_fontAtlas && _currentLabelType == LabelType::TTF && event->getUserData() == _fontAtlas)
            onAtlasPurged();
    });
    if (_eventDispatcher)
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_purgeTextureListener, this);
}

Label::~Label()
{
    // Letter sprites a script kept outlive the label: they leave its batches
    // and go on as sprites of their own, with their glyph's page and rectangle.
    removeLetterSpritesAndPages();
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
    // The listener's callback captures this, so it must leave the dispatcher before the label's
    // memory goes.
    if (_eventDispatcher && _purgeTextureListener)
        _eventDispatcher->removeEventListener(_purgeTextureListener);
}

// Brings the label back to a system-font label without atlas, effects or children, while text,
// dimensions and alignment stay. The font setters call it when the cache gives them no atlas, so a
// failed change of font drops the old font too.
void Label::reset()
{
    _fontConfig = TTFConfig();
    _hasCustomGlyphs = false;
    _customGlyphs.clear();
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12;
    _batchNodes.clear();
    // Slot 0 is the label itself, as the batch of page 0. That is why loops that remove page
    // batches start at 1.
    _batchNodes.push_back(this);
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    _currentLabelType = LabelType::STRING_TEXTURE;
    _currLabelEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    removeLetterSpritesAndPages();
    // Node's version is called directly, since the label's own override would also mark the
    // content dirty. The text and shadow sprites were children, so their pointers must be cleared
    // right after.
    Node::removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B(255, 255, 255));
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// Takes sprites out of their batches without removing them as children and without touching the
// page batches, which is left to the callers. It has to run before a batch or the atlas is
// dropped, so that no sprite keeps a pointer to a batch that is gone.
void Label::removeLetterSpritesAndPages()
{
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            if (sprite->getBatchNode())
                sprite->setBatchNode(nullptr);
        }
    }
    // Sprites added through the untagged forms (and their sprite children)
    // joined the batch's list; they leave the batch too, so that the list
    // never outlives them.
    for (Sprite* sprite : _descendants)
        sprite->setBatchNode(nullptr);
    _descendants.clear();
}

// ---- font sources ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    // The configuration may point at text the caller frees: keep a copy.
    TTFConfig config = ttfConfig;
    // enableOutline, enableGlow and disableEffect pass a copy of _fontConfig whose customGlyphs
    // points into this label's own _customGlyphs. That string is cleared by reset and replaced
    // further down, so the characters are copied before either can happen.
    std::string glyphs = ttfConfig.customGlyphs ? std::string(ttfConfig.customGlyphs) : std::string();
    const bool hasGlyphs = ttfConfig.customGlyphs != nullptr;
    config.customGlyphs = hasGlyphs ? glyphs.c_str() : nullptr;

    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(config);
    if (!atlas) {
        reset();
        return false;
    }
    // Read through the label's getters while the old _useDistanceField and _fontScale still stand,
    // so that the old font scale is divided out. After setFontAtlas has changed the flag, the
    // result would mix old and new.
    const float userScaleX = getScaleX();
    const float userScaleY = getScaleY();

    _systemFontDirty = false;
    _currentLabelType = LabelType::TTF;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    _customGlyphs = std::move(glyphs);
    _hasCustomGlyphs = hasGlyphs;
    _fontConfig = config;
    // The pointer is taken anew from the member: the local string dies at the return, and moving a
    // short string may copy its characters to another address.
    _fontConfig.customGlyphs = _hasCustomGlyphs ? _customGlyphs.c_str() : nullptr;

    float newFontScale = 1.0f;
    // An outline rules out the distance field: with an outline size above 0 both shader flags are
    // cleared, whatever the configuration asked for.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        // Distance-field text gets its size by scaling the node. A font size of half
        // DistanceFieldFontSize at content scale 1 gives a font scale of 0.5.
        if (_fontConfig.distanceFieldEnabled)
            newFontScale = float(_fontConfig.fontSize) / float(DistanceFieldFontSize) * contentScale();
    }
    // The node scale is usually set to the font scale outright; the scale callers set is kept and multiplied.
    _fontScale = newFontScale > 0 ? newFontScale : 1.0f;
    // With a caller's scale of 2 and a font scale of 0.5 the node gets 1.0, and getScaleX still
    // answers 2.
    Node::setScaleX(userScaleX * (_useDistanceField ? _fontScale : 1.0f));
    Node::setScaleY(userScaleY * (_useDistanceField ? _fontScale : 1.0f));
    if (!_useDistanceField)
        _fontScale = 1.0f;
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    // The type is set before setFontAtlas, which picks the plain shader itself for types other
    // than TTF.
    _currentLabelType = LabelType::BMFONT;
    setFontAtlas(atlas);
    return true;
}

// The three setCharMap forms differ only in what they ask the cache for. Each sets the label type
// first and then hands the atlas reference over to setFontAtlas.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& plistFile)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

// Takes over the reference the caller got from the cache, drops everything tied to the previous
// atlas and points the label's own batch at page 0 of the new one. Letters are not placed here;
// the raised _contentDirty leaves that to the next rebuild.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFont, bool useA8Shader)
{
    // The label already holds a reference on this atlas, so the second one is given back. Batches,
    // flags and shader stay as they are.
    if (atlas == _fontAtlas) {
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas)
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = atlas;
    // Remembered so that checkAtlasGeneration can tell when the atlas has been purged since.
    _atlasGeneration = atlas ? atlas->getPurgeGeneration() : 0;

    // Page batches of the previous atlas are usually kept; they would draw its pages, so they go here.
    removeLetterSpritesAndPages();
    for (size_t i = 1; i < _batchNodes.size(); ++i) {
        if (_batchNodes[i])
            Node::removeChild(_batchNodes[i], true);
    }
    _batchNodes.assign(1, this);

    Texture2D* page0 = atlas ? atlas->getTexture(0) : nullptr;
    // Saved because changing the texture may replace _blendFunc. A blending chosen through
    // setBlendFunc, marked by _blendFuncDirty, is put back afterwards.
    const BlendFunc userBlend = _blendFunc;
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
        // The blending follows the new page's alpha (A8 glyph pages are
        // straight, images usually premultiplied).
        SpriteBatchNode::setTexture(page0);
    } else if (page0) {
        SpriteBatchNode::initWithTexture(page0, kLabelBatchCapacity);
    }
    if (_blendFuncDirty)
        _blendFunc = userBlend;

    // The new font's line height replaces one set through setLineHeight, so a caller has to set
    // its own after choosing the font.
    _commonLineHeight = atlas ? atlas->getCommonLineHeight() : 0;
    _contentDirty = true;
    _useDistanceField = distanceFont;
    _useA8Shader = useA8Shader;
    // TTF labels are left out because setTTFConfig chooses effect and shader after this call, from
    // the outline size.
    if (_currentLabelType != LabelType::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// On a label with an atlas the change takes effect in refreshSystemFont, which drops the atlas.
// Passing the name already held changes nothing, so such a label keeps its atlas.
void Label::setSystemFontName(const std::string& systemFont)
{
    if (systemFont != _systemFont) {
        _systemFont = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize)
{
    if (_systemFontSize != fontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

// Hands the look of the text over to the caller's definition: _compatibleMode keeps updateContent
// from overwriting it with the label's own font, size, alignment and colours.
void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    _fontDefinition = textDefinition;
    if (_fontDefinition._shadow._shadowEnabled) {
        // The shadow is taken out of the definition because the label draws it as a separate
        // sprite. An opacity of 0.5 gives alpha 127.
        _fontDefinition._shadow._shadowEnabled = false;
        // Judged as floats: an opacity or blur no int holds saturates instead of an undefined conversion.
        const uint8_t alpha = uint8_t(truncateSaturated<int>(double(255 * textDefinition._shadow._shadowOpacity)));
        enableShadow(Color4B(0, 0, 0, alpha), textDefinition._shadow._shadowOffset,
                     truncateSaturated<int>(double(textDefinition._shadow._shadowBlur)));
    }
    _compatibleMode = true;
}

// Carries out a pending move to a system font. It has to run before updateContent, which chooses
// between atlas and system font by whether _fontAtlas is null.
void Label::refreshSystemFont()
{
    if (!_systemFontDirty)
        return;
    if (_fontAtlas) {
        // Sprites leave their batches first, then the batches go, and the atlas reference is given
        // back last, so nothing points at something already released.
        removeLetterSpritesAndPages();
        for (size_t i = 1; i < _batchNodes.size(); ++i) {
            if (_batchNodes[i])
                Node::removeChild(_batchNodes[i], true);
        }
        _batchNodes.assign(1, this);
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
        // The stamped quads usually stay; they would draw beside the system-font text, so they are dropped.
        if (_textureAtlas)
            _textureAtlas->removeAllQuads();
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

// ---- text and layout setters ----

void Label::setString(const std::string& text)
{
    if (text == _originalUTF8String)
        return;
    _originalUTF8String = text;
    _contentDirty = true;
    std::u16string utf16;
    // When the conversion fails, _currentUTF16String keeps the previous text, and layout from an
    // atlas goes on using that.
    if (StringUtils::UTF8ToUTF16(text, utf16))
        _currentUTF16String = utf16;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

// Ignored while a fixed width is set, because that width is then also the wrapping width.
// setDimensions with a width of 0 makes this setter work again.
void Label::setMaxLineWidth(unsigned int maxLineWidth)
{
    if (_labelWidth == 0 && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(unsigned int width, unsigned int height)
{
    if (height != _labelHeight || width != _labelWidth) {
        _labelWidth = width;
        _labelHeight = height;
        _labelDimensions = Size(float(width), float(height));
        // A width of 0 turns wrapping off and also discards a limit set earlier through
        // setMaxLineWidth.
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height)
{
    if (_commonLineHeight != height) {
        _commonLineHeight = height;
        _contentDirty = true;
    }
}

// Text drawn as one sprite has no line height and answers 0. That sprite exists only after a
// rebuild, so the answer can change with the first one.
float Label::getLineHeight() const
{
    return _textSprite ? 0.0f : _commonLineHeight;
}

void Label::setAdditionalKerning(float space)
{
    if (_additionalKerning != space) {
        _additionalKerning = space;
        _contentDirty = true;
    }
}

// Nothing is marked dirty: TTF text reads _textColorF as a uniform at each draw, and system-font
// text has its colour compared in visitTextSprites, which renders it again on a difference.
void Label::setTextColor(const Color4B& color)
{
    _textColor = color;
    _textColorF = toColor4F(color);
}

// Pending content is built first, because the line count is brought up to date only during a
// rebuild.
int Label::getStringNumLines()
{
    if (_contentDirty)
        updateContent();
    return _currNumLines;
}

// ---- rebuilding ----

void Label::computeStringNumLines()
{
    const size_t len = _currentUTF16String.size();
    if (len == 0) {
        _currNumLines = 0;
        return;
    }
    // Counts line feeds in the text. The last unit is not looked at, so "a\nb" gives 2 while "a\n"
    // gives 1.
    int lines = 1;
    for (size_t i = 0; i + 1 < len; ++i) {
        if (_currentUTF16String[i] == u'\n')
            lines++;
    }
    _currNumLines = lines;
}

// The list is cleared before the font is looked for, so an atlas without a font leaves no kernings
// of an earlier text behind.
void Label::computeHorizontalKernings(const std::u16string& stringToRender)
{
    _horizontalKernings.clear();
    if (!_fontAtlas || !_fontAtlas->getFont())
        return;
    int letterCount = 0;
    _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(stringToRender, letterCount);
}

// Stores one placed letter in the slot spriteIndex and counts it in _limitShowCount. The list only
// grows here, so entries at or past that count may belong to an earlier, longer text; readers
// therefore test both the count and the list size.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex)
{
    if (size_t(spriteIndex) >= _lettersInfo.size())
        _lettersInfo.resize(size_t(spriteIndex) + 1);
    LetterInfo& info = _lettersInfo[size_t(spriteIndex)];
    info.def = letterDef;
    info.position = point;
    info.contentSize = Size(letterDef.width, letterDef.height);
    // -1 means that the letter has no quad; stampLetterQuads puts the index in once it has one.
    info.atlasIndex = -1;
    _limitShowCount++;
    return letterDef.validDefinition;
}

// Fills the slot of a text position without a glyph, so that the later indices stay in step with
// the text. The invalid definition makes stampLetterQuads and getLetter pass it over.
bool Label::recordPlaceholderInfo(int spriteIndex)
{
    if (size_t(spriteIndex) >= _lettersInfo.size())
        _lettersInfo.resize(size_t(spriteIndex) + 1);
    _lettersInfo[size_t(spriteIndex)].def.validDefinition = false;
    _lettersInfo[size_t(spriteIndex)].atlasIndex = -1;
    _limitShowCount++;
    return false;
}

// Rebuilds the label from _originalUTF8String. The UTF-16 text is converted afresh each time, so a
// change an earlier layout made to it does not carry over into this one.
void Label::updateContent()
{
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(_originalUTF8String, utf16))
        _currentUTF16String = utf16;
    computeStringNumLines();
    if (_fontAtlas)
        computeHorizontalKernings(_currentUTF16String);

    // Done for both kinds of text, because a label that has moved to an atlas must lose its old
    // sprite too. The shadow uses the same texture and goes with it; visitTextSprites makes a new
    // one when needed.
    if (_textSprite) {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        if (_shadowNode) {
            Node::removeChild(_shadowNode, true);
            _shadowNode = nullptr;
        }
    }

    if (_fontAtlas) {
        alignText();
    } else {
        if (!_compatibleMode) {
            _fontDefinition._fontName = _systemFont;
            // Judged as a float: a size no int holds draws no text, where the conversion was undefined.
            if (!truncateToInt(double(_systemFontSize), &_fontDefinition._fontSize)) {
                log("Label: system font size %g is out of range; no text is drawn", double(_systemFontSize));
                _currentLabelType = LabelType::STRING_TEXTURE;
                setContentSize(Size::ZERO);
                // Marked as done although nothing is drawn; otherwise each visit would try the
                // same size and log it again.
                _contentDirty = false;
                return;
            }
            _fontDefinition._alignment = _hAlignment;
            _fontDefinition._vertAlignment = _vAlignment;
            _fontDefinition._dimensions = Size(float(_labelWidth), float(_labelHeight));
            _fontDefinition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            // The shadow is a sprite of its own, so it must not be drawn into the texture as well.
            _fontDefinition._shadow._shadowEnabled = false;
            if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
                _fontDefinition._stroke._strokeEnabled = true;
                _fontDefinition._stroke._strokeSize = float(_outlineSize);
                _fontDefinition._stroke._strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            } else {
                _fontDefinition._stroke._strokeEnabled = false;
            }
        }
        createSpriteForSystemFont();
    }
    _contentDirty = false;
}

// Lays out atlas text in a fixed order: old quads go, glyphs are prepared, missing page batches
// are made, letters are placed and aligned, and only then are quads stamped, letter sprites tied
// to them and colours written.
void Label::alignText()
{
    if (!_fontAtlas || _currentUTF16String.empty())
        return;

    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch && batch->getTextureAtlas())
            batch->getTextureAtlas()->removeAllQuads();
    }
    // Preparing glyphs can add pages to the atlas, so the pages are walked only after this call.
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);

    // A batch for every page that has none yet.
    for (const auto& page : _fontAtlas->getTextures()) {
        const ssize_t id = page.first;
        // Page 0 is drawn by the label itself and needs no child batch.
        if (id <= 0 || id >= kMaxPageSlots)
            continue;
        // Slots between the old end and this page are filled with null, which is why walks over
        // _batchNodes test each entry.
        if (size_t(id) >= _batchNodes.size())
            _batchNodes.resize(size_t(id) + 1, nullptr);
        if (_batchNodes[size_t(id)])
            continue;
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(page.second, kPageBatchCapacity);
        if (!batch)
            continue;
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2::ZERO);
        batch->setBlendFunc(_blendFunc);
        Node::addChild(batch, 0, Node::INVALID_TAG);
        _batchNodes[size_t(id)] = batch;
    }

    // The first pass places the letters and gives the width. With a limit of 100 and a width of
    // 140, multilineText is asked to break the text, and the letters are placed a second time only
    // if it reports success.
    LabelTextFormatter::createStringSprites(this);
    if (_maxLineWidth > 0 && _contentSize.width > float(_maxLineWidth) && LabelTextFormatter::multilineText(this))
        LabelTextFormatter::createStringSprites(this);
    // Lines need shifting only inside a fixed width, or when several lines are not left-aligned. A
    // single line without a fixed width has no wider box to be moved in.
    if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT))
        LabelTextFormatter::alignText(this);

    // Letter sprites are usually refreshed before stamping; here after, so they take the new quads' indices.
    stampLetterQuads();
    refreshLetterSprites();
    // Quads are stamped white, so the displayed colour has to be written over them at the end.
    updateColor();
}

// Turns the letter records into quads, each appended to the list of its page's batch. Afterwards
// atlasIndex is the quad's place in that list, or -1 when the letter has no valid definition, no
// usable page or no room.
void Label::stampLetterQuads()
{
    const float scale = contentScale();
    for (int i = 0; i < _limitShowCount && size_t(i) < _lettersInfo.size(); ++i) {
        LetterInfo& info = _lettersInfo[size_t(i)];
        info.atlasIndex = -1;
        if (!info.def.validDefinition)
            continue;
        const int page = info.def.textureID;
        if (page < 0 || size_t(page) >= _batchNodes.size() || !_batchNodes[size_t(page)])
            continue;
        SpriteBatchNode* batch = _batchNodes[size_t(page)];
        TextureAtlas* atlas = batch->getTextureAtlas();
        Texture2D* texture = atlas ? atlas->getTexture() : nullptr;
        if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0)
            continue;
        // An advance-only letter (the space) gets its empty quad too, so getLetter has a quad to give it;
        // the quad has no area and draws nothing.
        const float texW = float(texture->getPixelsWide());
        const float texH = float(texture->getPixelsHigh());
        // Glyph rectangles are multiplied by the content scale to reach texture pixels. U = 10 and
        // width 20 at scale 2 on a 512-pixel-wide page run from 20/512 to 60/512.
        const float left = info.def.U * scale / texW;
        const float right = (info.def.U + info.def.width) * scale / texW;
        const float top = info.def.V * scale / texH;
        const float bottom = (info.def.V + info.def.height) * scale / texH;
        // The recorded position is the letter's top left corner with y growing upward, so a top at
        // 50 and a height of 12 put the bottom at 38.
        const float x1 = info.position.x;
        const float y2 = info.position.y;
        const float x2 = x1 + info.def.width;
        const float y1 = y2 - info.def.height;

        V3F_C4B_T2F_Quad quad;
        const Color4B white(255, 255, 255, 255);
        quad.bl = {Vec3(x1, y1, 0), white, Tex2F(left, bottom)};
        quad.br = {Vec3(x2, y1, 0), white, Tex2F(right, bottom)};
        quad.tl = {Vec3(x1, y2, 0), white, Tex2F(left, top)};
        quad.tr = {Vec3(x2, y2, 0), white, Tex2F(right, top)};
        const ssize_t index = atlas->getTotalQuads();
        if (appendQuad(atlas, quad))
            info.atlasIndex = int(index);
    }
}

void Label::refreshLetterSprites()
{
    // Letter sprites drive quads of the new layout, or go.
    std::vector<Sprite*> letters;
    // The sprites are collected first, because removing one further down changes _children. A
    // letter sprite carries its letter index as its tag; page batches, text and shadow are added
    // with INVALID_TAG and are left out.
    for (Node* child : _children) {
        if (child->getTag() >= 0) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                letters.push_back(sprite);
        }
    }
    for (Sprite* sprite : letters) {
        const int index = sprite->getTag();
        // When a text shrinks from five letters to three, the sprite with index 4 is removed,
        // while one with index 1 whose letter got no quad is only detached.
        const bool keep = index < int(_currentUTF16String.size()) && index < _limitShowCount &&
                          size_t(index) < _lettersInfo.size() && _lettersInfo[size_t(index)].atlasIndex >= 0;
        if (!keep) {
            // Hidden, detached from the quad list, but it stays a child
            // while its index is within the text (a later text may need it).
            sprite->setBatchNode(nullptr);
            // Through the label's own removal: sprites the letter holds
            // leave the label's lists with it.
            if (index >= int(_currentUTF16String.size()))
                Label::removeChild(sprite, true);
            continue;
        }
        const LetterInfo& info = _lettersInfo[size_t(index)];
        SpriteBatchNode* batch = _batchNodes[size_t(info.def.textureID)];
        // A sprite in a batch ignores a new texture: the letter takes its
        // page's out of the batch, so that it has it once it leaves.
        sprite->setBatchNode(nullptr);
        sprite->setTexture(batch->getTexture());
        sprite->setBatchNode(batch);
        sprite->setTextureRect(Rect(info.def.U, info.def.V, info.def.width, info.def.height), false,
                               Size(info.def.width, info.def.height));
        // This must be the index from the latest stamping: updateTransform writes the sprite's
        // quad at that place, and an old index would overwrite another letter.
        sprite->setAtlasIndex(info.atlasIndex);
        // A sprite is placed by its centre, the record by its top left corner: a 10 x 12 letter at
        // (4, 50) goes to (9, 44).
        sprite->setPosition(info.position.x + info.def.width / 2, info.position.y - info.def.height / 2);
        sprite->setDirty(true);
        sprite->updateTransform();
    }
}

// Gives out the sprite that drives one letter's quad, so moving the sprite moves the letter. It is
// made on the first request and found by its tag after that. The result is null for system-font
// text, for an index out of range and for a letter without a quad.
Sprite* Label::getLetter(int letterIndex)
{
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE)
        return nullptr;
    // Purge check and rebuild come before _lettersInfo is read, because both can replace the
    // records and the quad indices in them.
    checkAtlasGeneration();
    if (_contentDirty)
        updateContent();
    if (_textSprite || letterIndex < 0 || letterIndex >= _limitShowCount || size_t(letterIndex) >= _lettersInfo.size())
        return nullptr;
    const LetterInfo& info = _lettersInfo[size_t(letterIndex)];
    if (!info.def.validDefinition || info.atlasIndex < 0)
        return nullptr;

    if (Node* child = Node::getChildByTag(letterIndex)) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            return sprite;
    }
    SpriteBatchNode* batch = _batchNodes[size_t(info.def.textureID)];
    Sprite* sprite = Sprite::createWithTexture(batch->getTexture(),
                                               Rect(info.def.U, info.def.V, info.def.width, info.def.height));
    if (!sprite)
        return nullptr;
    sprite->setBatchNode(batch);
    sprite->setAtlasIndex(info.atlasIndex);
    sprite->setPosition(info.position.x + info.def.width / 2, info.position.y - info.def.height / 2);
    sprite->setOpacity(_realOpacity);
    // Node's form is used because the label's own addChild ignores what it is given. The tag is
    // what getLetter and refreshLetterSprites recognise the letter by.
    Node::addChild(sprite, 0, letterIndex);
    sprite->setDirty(true);
    sprite->updateTransform();
    return sprite;
}

// Clears what the label keeps about a child (its batch link, its entry in _descendants, its page
// slot, the text and shadow pointers) before Node lets go of it, since that may free the child.
void Label::removeChild(Node* child, bool cleanup)
{
    // Letter sprites and pages never own quads of the label's list.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) {
        if (sprite->getBatchNode())
            sprite->setBatchNode(nullptr);
    }
    // A sprite added through the untagged forms joined the batch's list with
    // its sprite children: they leave it with the child (the list used to
    // keep them, freed, until the label's end).
    if (child && !_descendants.empty() && _children.contains(child)) {
        // The whole subtree is walked with an explicit stack, as sprites at any depth may be in
        // the list. Nodes that are not in it are passed through to reach their children.
        std::vector<Node*> pending{child};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            auto kept = std::remove(_descendants.begin(), _descendants.end(), node);
            if (kept != _descendants.end()) {
                _descendants.erase(kept, _descendants.end());
                // A node found in _descendants is a Sprite, since the list holds nothing else, so
                // the static casts are valid.
                if (static_cast<Sprite*>(node)->getBatchNode() == this)
                    static_cast<Sprite*>(node)->setBatchNode(nullptr);
                // Its quad goes with the next layout, which stamps the letters anew.
                _contentDirty = true;
            }
            for (Node* grandchild : node->getChildren())
                pending.push_back(grandchild);
        }
    }
    // A page's batch taken off by a script takes its letter sprites out of
    // it and leaves the list of batches; the next layout makes it anew.
    for (size_t i = 1; child && i < _batchNodes.size(); ++i) {
        if (_batchNodes[i] != child)
            continue;
        for (Node* node : _children) {
            auto* sprite = dynamic_cast<Sprite*>(node);
            if (sprite && sprite->getBatchNode() == child)
                sprite->setBatchNode(nullptr);
        }
        // The slot is emptied rather than erased, because slot numbers are page numbers and the
        // later pages must keep theirs.
        _batchNodes[i] = nullptr;
        _contentDirty = true;
    }
    if (child == _textSprite)
        _textSprite = nullptr;
    if (child == _shadowNode)
        _shadowNode = nullptr;
    Node::removeChild(child, cleanup);
}

// Sprites are detached before the children go, page batches among them. The label stays in slot 0,
// and the raised flag has alignText make the other pages again.
void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    removeLetterSpritesAndPages();
    Node::removeAllChildrenWithCleanup(cleanup);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    _batchNodes.assign(1, this);
    _contentDirty = true;
}

// Drops all children that may refer to the purged pages and lays the text out again at once. If no
// other change is pending, string and kernings are still valid and alignText is enough; otherwise
// the full rebuild is needed.
void Label::onAtlasPurged()
{
    removeLetterSpritesAndPages();
    Node::removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _shadowNode = nullptr;
    _batchNodes.assign(1, this);
    // Noted before the new layout, so that checkAtlasGeneration does not take the same purge for a
    // new one.
    _atlasGeneration = _fontAtlas ? _fontAtlas->getPurgeGeneration() : 0;
    if (_contentDirty)
        updateContent();
    else
        alignText();
}

// Comparing generation numbers finds a purge even when its event did not reach this label. After
// onAtlasPurged has run the numbers agree, so a purge already handled is not handled twice.
void Label::checkAtlasGeneration()
{
    if (_fontAtlas && _currentLabelType == LabelType::TTF && _atlasGeneration != _fontAtlas->getPurgeGeneration())
        onAtlasPurged();
}

void Label::createSpriteForSystemFont()
{
    _currentLabelType = LabelType::STRING_TEXTURE;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture)
        return;
    texture->initWithStringAndDefinition(_originalUTF8String.c_str(), _fontDefinition);
    _textSprite = Sprite::createWithTexture(texture);
    // The sprite holds its own reference on the texture, so the one from new is given back;
    // without this the texture would leak. If no sprite was made, this frees it.
    texture->release();
    if (!_textSprite)
        return;
    // With its anchor at the lower left the sprite sits at the label's origin and fills it
    // exactly, as the label takes over its size.
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty)
        _textSprite->setBlendFunc(_blendFunc);
    Node::addChild(_textSprite, 0, Node::INVALID_TAG);
    // The sprite is new and has not seen the label's colour and opacity yet, so they are passed on
    // by hand.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

// The shadow is a second sprite showing the text's texture, tinted and shifted. It is made at the
// first visit that needs it and added as an untagged child, so it is not taken for a letter.
void Label::createShadowSpriteForSystemFont()
{
    if (!_textSprite)
        return;
    _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    if (!_shadowNode)
        return;
    if (_blendFuncDirty)
        _shadowNode->setBlendFunc(_blendFunc);
    _shadowNode->setAnchorPoint(Vec2::ZERO);
    _shadowNode->setColor(_shadowColor3B);
    // The shadow's own opacity is multiplied by the label's: 0.5 with a displayed opacity of 200
    // gives 100.
    _shadowNode->setOpacity(uint8_t(int(_shadowOpacity * float(_displayedOpacity))));
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
}

// ---- shader and effects ----

void Label::updateShaderProgram()
{
    // Chooses the shader from the effect and the kind of atlas, then looks the uniforms up again,
    // since locations belong to one program. A change to the effect or to the two shader flags
    // shows only after a call here.
    const char* name = nullptr;
    bool lookEffect = false;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        if (_useDistanceField)
            name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        else if (_useA8Shader)
            name = GLProgram::SHADER_NAME_LABEL_NORMAL;
        else
            name = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        break;
    case LabelEffect::OUTLINE:
        name = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        lookEffect = true;
        break;
    case LabelEffect::GLOW:
        // Glow is drawn from a distance field. Without one no name is chosen, and the present
        // program stays in place.
        if (_useDistanceField) {
            name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            lookEffect = true;
        }
        break;
    default:
        return;
    }
    if (name) {
        if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(name))
            setGLProgramState(state);
    }
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    if (lookEffect)
        _uniformEffectColor = program->getUniformLocationForName("u_effectColor");
    _uniformTextColor = program->getUniformLocationForName("u_textColor");
}

// Raising _shadowDirty makes the next visit compute _shadowTransform even if the node has not
// moved. A shadow sprite that already exists is changed in place, without rendering the text
// again.
void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = float(shadowColor.a) / 255.0f;
    const float scale = contentScale();
    // The offset is kept multiplied by the content scale: (2, -2) at scale 2 becomes (4, -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    // Blurred shadows are not drawn: the shadow is always sharp.
    _shadowBlurRadius = 0;
    if (_textSprite && _shadowNode) {
        _shadowNode->setColor(_shadowColor3B);
        _shadowNode->setOpacity(uint8_t(int(_shadowOpacity * float(_displayedOpacity))));
        _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    }
}

// The colour is taken before the size is judged, so a call with a size of 0 or less changes only
// the colour.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    _effectColor = outlineColor;
    _effectColorF = toColor4F(outlineColor);
    if (outlineSize <= 0)
        return;
    _outlineSize = outlineSize;
    // A TTF outline is part of the atlas glyphs, so another width means loading another atlas.
    // System-font text takes _outlineSize as its stroke in updateContent instead.
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    _currLabelEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

// Works for TTF labels only. A font without a distance field is loaded again as one, and its
// outline is dropped on the way, as the two exclude each other.
void Label::enableGlow(const Color4B& glowColor)
{
    if (_currentLabelType != LabelType::TTF)
        return;
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Set after the reload, because setTTFConfig puts the effect back to NORMAL and picks the
    // plain shader. For the same reason the shader is chosen once more below.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

// An outlined TTF font is loaded again without its outline, whereas a glowing one keeps its
// distance-field atlas and only changes shader. The shadow is switched off as well.
void Label::disableEffect()
{
    if (_currLabelEffect == LabelEffect::OUTLINE && _currentLabelType == LabelType::TTF) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

// ---- scale ----

void Label::setScale(float scale)
{
    // The caller's scale and the font scale share the node's one scale value. The scale setters
    // multiply the font scale in and the getters divide it out, so a change to one has to be made
    // in all of them.
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScale(float scaleX, float scaleY)
{
    Node::setScale(_useDistanceField ? scaleX * _fontScale : scaleX, _useDistanceField ? scaleY * _fontScale : scaleY);
}

void Label::setScaleX(float scaleX)
{
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

void Label::setScaleY(float scaleY)
{
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleX() const
{
    // The test for a positive font scale also keeps the division away from zero.
    return _useDistanceField && _fontScale > 0 ? _scaleX / _fontScale : _scaleX;
}

float Label::getScaleY() const
{
    return _useDistanceField && _fontScale > 0 ? _scaleY / _fontScale : _scaleY;
}

// ---- node ----

std::string Label::getDescription() const
{
    std::string utf8;
    StringUtils::UTF16ToUTF8(_currentUTF16String, utf8);
    return StringUtils::format("<Label | Tag = %d, Label = '%s'>", _tag, utf8.c_str());
}

// Const for the caller, yet it carries out pending work, as the size is known only after layout. A
// pending system font comes first because it may drop the atlas that the purge check looks at.
const Size& Label::getContentSize() const
{
    auto* self = const_cast<Label*>(this);
    if (_systemFontDirty)
        self->refreshSystemFont();
    self->checkAtlasGeneration();
    if (_contentDirty)
        self->updateContent();
    return _contentSize;
}

Rect Label::getBoundingBox() const
{
    // Called for its effect: it builds pending content, so that Node works out the box from the
    // current size.
    getContentSize();
    return Node::getBoundingBox();
}

void Label::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/)
{
    // Children reach a label only through its own work.
}

// Left empty because child order is not used: drawLetters walks _batchNodes in page order, and
// visitTextSprites draws its two sprites in a set order.
void Label::sortAllChildren()
{
}

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || _originalUTF8String.empty() || !isVisitableByVisitingCamera())
        return;
    if (_systemFontDirty)
        refreshSystemFont();
    checkAtlasGeneration();
    if (_contentDirty)
        updateContent();

    // Taken after the rebuild, so that a content size changed by it is already seen in this
    // frame's flags.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    if (_shadowEnabled && _shadowBlurRadius <= 0 &&
        (_shadowDirty || (flags & (VISIT_TRANSFORM_DIRTY | VISIT_CONTENT_SIZE_DIRTY)))) {
        // The shadow's matrix is found by moving the node by the offset, computing its transform
        // and moving it back. The dirty flags are raised before, so that no cached matrix is used,
        // and again after, so that the shifted matrix does not stay behind as the label's own.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        _transformDirty = _inverseDirty = true;
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }

    SceneContext* director = SceneContext::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite)
        visitTextSprites(renderer, flags);
    else
        draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::visitTextSprites(Renderer* renderer, uint32_t parentFlags)
{
    // The fill colour is part of the rendered texture, so a text colour changed since then calls
    // for a new texture. The rebuild may end without a sprite, hence the second test.
    if (_fontDefinition._fontFillColor.r != _textColor.r || _fontDefinition._fontFillColor.g != _textColor.g ||
        _fontDefinition._fontFillColor.b != _textColor.b) {
        updateContent();
        if (!_textSprite)
            return;
    }
    if (_shadowEnabled && !_shadowNode)
        createShadowSpriteForSystemFont();
    // The shadow is visited first, so that the text lies over it.
    if (_shadowNode)
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!renderer)
        return;
    // Visibility is tested when the transform has changed; the answer stays in _insideBounds for
    // the frames in between.
    const bool transformUpdated = (flags & VISIT_TRANSFORM_DIRTY) != 0;
    if (transformUpdated)
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds)
        return;
    _customCommand.init(_globalZOrder);
    // The function runs later, when the renderer carries out the command. It has its own copy of
    // the transform but only a pointer to the label, so the label must still be alive then.
    _customCommand.func = [this, transform, transformUpdated]() { drawLetters(transform, transformUpdated); };
    renderer->addCommand(&_customCommand);
}

void Label::drawLetters(const Mat4& transform, bool /*transformUpdated*/)
{
    // An empty quad list on page 0 means there is nothing to draw only when it is the sole page;
    // with more pages the letters may all be on the others.
    if (_batchNodes.size() == 1 && (!_textureAtlas || _textureAtlas->getTotalQuads() == 0))
        return;
    GLProgram* program = getGLProgram();
    if (!program)
        return;
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    // TTF glyphs take the text colour from this uniform. Bitmap and character-map fonts are tinted
    // only by the colours in their quads.
    if (_currentLabelType == LabelType::TTF)
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW)
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);

    // Letter sprites usually write their quads after the shadow pass (and again inside it); writing them once
    // first lets the shadow recolour every quad and the text pass restore it.
    for (Node* child : _children) {
        if (child->getTag() >= 0)
            child->updateTransform();
    }
    if (_shadowEnabled && _shadowBlurRadius <= 0)
        drawShadowPass(_shadowTransform);

    // Set after the shadow pass, which leaves the shadow's matrix in the same program.
    program->setUniformsForBuiltins(transform);
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch && batch->getTextureAtlas())
            batch->getTextureAtlas()->drawQuads();
    }
}

void Label::drawShadowPass(const Mat4& shadowTransform)
{
    // The shadow pass usually sets the node's colour and opacity and restores them; that would cascade to
    // children, so the quads alone are recoloured for the pass.
    uint8_t opacity = uint8_t(int(_shadowOpacity * float(_displayedOpacity)));
    Color4B color(_shadowColor3B.r, _shadowColor3B.g, _shadowColor3B.b, opacity);
    // When opacity is to modify the colour, the channels are scaled by it: red 200 at opacity 128
    // becomes 100.
    if (_isOpacityModifyRGB) {
        color.r = uint8_t(color.r * opacity / 255.0f);
        color.g = uint8_t(color.g * opacity / 255.0f);
        color.b = uint8_t(color.b * opacity / 255.0f);
    }
    writeQuadColors(color);
    getGLProgram()->setUniformsForBuiltins(shadowTransform);
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch && batch->getTextureAtlas())
            batch->getTextureAtlas()->drawQuads();
    }
    // Puts the label's own colours back into the quads, or the text pass would be drawn in the
    // shadow's colour.
    updateColor();
}

void Label::writeQuadColors(const Color4B& color)
{
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch ? batch->getTextureAtlas() : nullptr;
        if (!atlas)
            continue;
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
        }
        // Marks the quads as changed so that they are uploaded again; otherwise the next draw
        // could still show the old colours.
        atlas->setDirty(true);
    }
}

void Label::updateColor()
{
    // Without a quad list of its own the label has not had an atlas page yet, so there are no
    // quads to colour.
    if (!_textureAtlas)
        return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_isOpacityModifyRGB) {
        color.r = uint8_t(color.r * _displayedOpacity / 255.0f);
        color.g = uint8_t(color.g * _displayedOpacity / 255.0f);
        color.b = uint8_t(color.b * _displayedOpacity / 255.0f);
    }
    writeQuadColors(color);
}

// The result is own colour times parent colour: 200 under a parent's 128 gives 100. It is written
// straight into the quads, and of the children only the text and shadow sprites are told.
void Label::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = uint8_t(_realColor.r * parentColor.r / 255.0f);
    _displayedColor.g = uint8_t(_realColor.g * parentColor.g / 255.0f);
    _displayedColor.b = uint8_t(_realColor.b * parentColor.b / 255.0f);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode)
            _shadowNode->updateDisplayedColor(_displayedColor);
    }
}

// Works like the colour: an own opacity of 128 under a parent's 128 is shown as 64.
void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    _displayedOpacity = uint8_t(_realOpacity * parentOpacity / 255.0f);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode)
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

// This changes only how colours are written, so the quads are recoloured at once and no new layout
// is needed.
void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

// _blendFuncDirty marks the blending as the caller's choice: setFontAtlas then keeps it when the
// page changes, and text and shadow sprites made later take it over. Atlas text needs nothing
// more, as drawLetters uses _blendFunc for all pages.
void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode)
            _shadowNode->setBlendFunc(blendFunc);
    }
}

} // namespace cc
