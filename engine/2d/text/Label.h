/*
 * Declares a text node together with the configuration of its TrueType fonts and a small interface
 * for setting and reading text. The node keeps its string both as UTF-8 and as UTF-16, beside the
 * font source, layout settings and effect state that shape the letters. Narrow setters such as
 * setWidth or setVerticalAlignment fill in the stored value of the other axis and pass both to one
 * combined setter. Boolean dirty flags record what is stale, so a request can be noted now and
 * worked off later. Many getters hand out references or pointers to the label's own members, so
 * what a caller reads through them changes with the label.
 */
#pragma once
// The text node. A label shows a UTF-8 string in one of four ways: quads
// cut from the glyph atlas of a TrueType font, of a bitmap font or of a
// character map (every letter one quad in the quad list of its atlas page,
// all pages drawn by one custom render command), or one texture that the
// host renders for a system font.

#include "2d/text/Font.h"
#include "2d/text/FontAtlas.h"
#include "2d/SpriteBatchNode.h"
#include "base/Types.h"
#include "platform/FontDefinition.h"
#include "renderer/CustomCommand.h"

#include <string>
#include <vector>

namespace cc {

class EventListenerCustom;
class FontAtlas;
class Sprite;


// Copying a configuration duplicates the path but merely the pointer in customGlyphs, so both
// copies then refer to one glyph text. Whoever fills that field has to keep the text alive for as
// long as a copy may still be read through it.
struct TTFConfig {
    std::string fontFilePath;
    int fontSize = 12;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    // Not owned by the configuration: a label keeps its own copy.
    const char* customGlyphs = nullptr;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;

    // With a default for each parameter this is also the default constructor, and since it is not
    // explicit, a plain path converts to a configuration: "a.ttf" gives size 12, dynamic glyphs,
    // no distance field and no outline. The path must not be null, because a std::string is built
    // from it. The initialisers here take precedence over the defaults at the fields, so a changed
    // default has to be changed in both places.
    TTFConfig(const char* filePath = "", int size = 12, GlyphCollection glyphCollection = GlyphCollection::DYNAMIC,
              const char* customGlyphCollection = nullptr, bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection), customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField), outlineSize(outline)
    {
    }
};

class LabelProtocol {
public:
    // Virtual, so that deleting an object through a pointer to this interface runs the destructor
    // of the derived class.
    virtual ~LabelProtocol() {}
    virtual void setString(const std::string& label) = 0;
    // Returns a reference, not a copy. Label answers with its own member, so a reference kept
    // across a later setString reads the changed text; copy the string if the old text is needed.
    virtual const std::string& getString() const = 0;
};

// _currLabelEffect holds one of these values at a time. The shadow also has a flag of its own,
// _shadowEnabled, so code that wants to know about shadows should ask isShadowEnabled instead of
// relying on the effect type.
enum class LabelEffect {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
};
using TextEffect = LabelEffect;

class Label : public SpriteBatchNode, public LabelProtocol {
public:
    enum class LabelType {
        TTF = 0,
        BMFONT = 1,
        CHARMAP = 2,
        STRING_TEXTURE = 3,
    };
    static constexpr int DistanceFieldFontSize = 50;

    // Entries are stored by value in _lettersInfo. Growing or rebuilding that vector can move
    // them, so a pointer or iterator to an entry must not be kept across a change of the text.
    struct LetterInfo {
        FontLetterDefinition def;
        Vec2 position;
        Size contentSize;
        int atlasIndex = 0;
    };

    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // The order of font and text is reversed against the overload above. A call with two string
    // literals, createWithTTF("a.ttf", "Hi"), can match just this overload, since the other needs
    // a size as well; the first literal then converts to a TTFConfig with size 12.
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);
    ~Label() override;

    // ---- font source ----
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    // Raises a flag and does no work itself, so several requests in a row leave one pending
    // refresh.
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFont = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() { return _fontAtlas; }
    LabelType getLabelType() const { return _currentLabelType; }

    // ---- text and layout ----
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    // Counts UTF-16 code units, not visible characters. The letter a followed by an emoji outside
    // the basic plane gives 1 + 2 = 3, while the same text takes 1 + 4 = 5 bytes in getString.
    // Don't use this length to index the UTF-8 string.
    int getStringLength() const { return int(_currentUTF16String.size()); }
    int getStringNumLines();
    const std::u16string& getUTF16String() const { return _currentUTF16String; }
    // The stored vertical alignment is passed along unchanged, so the two-argument overload is the
    // one place that has to react to a new alignment.
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    // Keeps the current height: on a label of 0 by 50, setWidth(200) calls setDimensions(200, 50).
    // The parameter is unsigned, so a negative argument would wrap to a huge width instead of
    // being refused.
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    unsigned int getWidth() const { return _labelWidth; }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    unsigned int getHeight() const { return _labelHeight; }
    void setDimensions(unsigned int width, unsigned int height);
    // Answers from _labelDimensions, whereas getWidth and getHeight read _labelWidth and
    // _labelHeight. The two records describe the same box and have to be changed together, or
    // these getters disagree.
    const Size& getDimensions() const { return _labelDimensions; }
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }
    // Stores the flag and marks nothing dirty, so the call by itself causes no rebuild.
    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // ---- effects ----
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // The default of -1 cannot be a real thickness, which keeps an omitted size distinct from an
    // explicit 0.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; }
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    float getShadowOpacity() const { return _shadowOpacity; }
    const Color3B& getShadowColor() const { return _shadowColor3B; }
    int getOutlineSize() const { return _outlineSize; }
    float getFontScale() const { return _fontScale; }
    bool isDistanceFieldEnabled() const { return _useDistanceField; }
    bool isA8ShaderEnabled() const { return _useA8Shader; }

    // ---- rebuilding ----
    virtual void updateContent();
    virtual Sprite* getLetter(int lettetIndex);
    virtual void alignText();
    virtual void updateShaderProgram();
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    int getLimitShowCount() const { return _limitShowCount; }
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }
    const std::vector<int>& getKernings() const { return _horizontalKernings; }

    // ---- node ----
    std::string getDescription() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    // Reports the horizontal scale alone. When x and y were given different scales, the vertical
    // one has to be read with getScaleY.
    float getScale() const override { return getScaleX(); }
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    using SpriteBatchNode::addChild;
    // Declaring one overload here would hide the base class's other addChild overloads by name;
    // the using declaration above keeps them callable on a Label. The same holds for visit and
    // draw below.
    void addChild(Node* child, int zOrder, int tag) override;
    void sortAllChildren() override;
    // Default arguments follow the static type of the pointer, not the override that runs, so this
    // default for cleanup applies to calls made through a Label.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using SpriteBatchNode::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using SpriteBatchNode::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void updateColor() override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    // The formatter can reach the protected members below, so renaming one or changing its meaning
    // can affect that class too.
    friend class LabelTextFormatter;

    void reset();
    bool setFontAtlasForConfig(const TTFConfig& config);
    void computeStringNumLines();
    void computeHorizontalKernings(const std::u16string& stringToRender);
    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    void refreshSystemFont();
    void createSpriteForSystemFont();
    void createShadowSpriteForSystemFont();
    void drawLetters(const Mat4& transform, bool transformUpdated);
    void drawShadowPass(const Mat4& shadowTransform);
    void visitTextSprites(Renderer* renderer, uint32_t parentFlags);
    void stampLetterQuads();
    void refreshLetterSprites();
    void removeLetterSpritesAndPages();
    void onAtlasPurged();
    void setNodeScaleForDistanceField(float newFontScale);
    // Rebuilds when the atlas was purged since the letters were built (a
    // label off stage misses the purge event).
    void checkAtlasGeneration();
    void writeQuadColors(const Color4B& color);

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12;
    // Matches the Helvetica and 12 defaults above: until a font source or the constructor changes
    // it, the label counts as one drawn with a system font.
    LabelType _currentLabelType = LabelType::STRING_TEXTURE;
    std::vector<SpriteBatchNode*> _batchNodes;
    // Null is a legal state, as the constructor's atlas defaults to null. getFontAtlas passes the
    // pointer on as it is, so callers have to test it.
    FontAtlas* _fontAtlas = nullptr;
    unsigned _atlasGeneration = 0;
    std::vector<LetterInfo> _lettersInfo;
    TTFConfig _fontConfig;
    // Assigning to this string can move its buffer, so a pointer taken from it with c_str() has to
    // be taken again afterwards.
    std::string _customGlyphs; // the label's own copy of the configuration's glyph text
    // A std::string cannot be null, so this flag is what separates a configuration without glyph
    // text from one whose text is empty.
    bool _hasCustomGlyphs = false;
    Sprite* _textSprite = nullptr;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    int _limitShowCount = 0;
    float _additionalKerning = 0;
    float _commonLineHeight = 0;
    bool _lineBreakWithoutSpaces = false;
    std::vector<int> _horizontalKernings;
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    // This member, _vAlignment, _useDistanceField and _useA8Shader have no initialiser here. A
    // constructor must set them before anything reads them.
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    // No text has -1 lines, so the value can stand for a count not yet made, while 0 remains an
    // ordinary result.
    int _currNumLines = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;
    float _fontScale = 1.0f;
    bool _useDistanceField;
    bool _useA8Shader;
    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B(0, 0, 0, 0);
    Color4F _effectColorF = Color4F(0, 0, 0, 1);
    int _uniformEffectColor = 0;
    int _uniformTextColor = 0;
    CustomCommand _customCommand;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    // Has no alpha component; the shadow's opacity sits separately in _shadowOpacity. Rebuilding
    // the full shadow colour takes both.
    Color3B _shadowColor3B = Color3B(0, 0, 0);
    float _shadowOpacity = 0;
    Sprite* _shadowNode = nullptr;
    int _outlineSize = 0;
    // The same colour is held as bytes here and as floats in _textColorF, both starting as opaque
    // white (255 against 1). A change to one must reach the other, since getTextColor reports the
    // bytes alone.
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F(1, 1, 1, 1);
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;
    EventListenerCustom* _purgeTextureListener = nullptr;
};

} // namespace cc
