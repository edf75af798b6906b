#pragma once
// A widget that lays out styled elements (text runs, images, any node) left
// to right into lines. Normally it wraps at its custom width, cutting text
// runs in proportion to how much of them fits; while it ignores its custom
// size everything goes on one line and the widget takes the size of what it
// holds. The elements are plain records; the widget turns them into labels,
// sprites and nodes inside one container each time the formatting is dirty.

#include "base/Types.h"
#include "base/Vector.h"
#include "ui/Widget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cc {
class Label;
} // namespace cc

namespace cc::ui {

class RichElement : public Ref {
public:
    enum class Type : int32_t {
        TEXT = 0,
        IMAGE = 1,
        CUSTOM = 2,
    };

    RichElement() = default;
    ~RichElement() override = default;

    bool init(int tag, const Color3B& color, uint8_t opacity);

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    // Set by each subclass's constructor.
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color = Color3B(255, 255, 255);
    uint8_t _opacity = 255;
};

class RichElementText : public RichElement {
public:
    RichElementText() { _type = Type::TEXT; }
    ~RichElementText() override = default;

    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0.0f;
};

class RichElementImage : public RichElement {
public:
    RichElementImage() { _type = Type::IMAGE; }
    ~RichElementImage() override = default;

    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

class RichElementCustomNode : public RichElement {
public:
    RichElementCustomNode() { _type = Type::CUSTOM; }
    ~RichElementCustomNode() override;

    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    // Retains the node (null is kept as null: such an element lays out
    // nothing).
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    Node* getCustomNode() const { return _customNode; }

protected:
    Node* _customNode = nullptr;
};

class RichText : public Widget {
public:
    static RichText* create();
    // The object-factory creator.
    static Ref* createInstance();

    RichText();
    ~RichText() override;

    std::string getDescription() const override;
    void setAnchorPoint(const Vec2& point) override;
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;

    // Element edits mark the formatting dirty. Null elements and indices
    // outside the list (0..count for inserting) are ignored.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }

    // The gap above every line; used from the next formatting on.
    void setVerticalSpace(float space) { _verticalSpace = space; }
    float getVerticalSpace() const { return _verticalSpace; }

    // Rebuilds the renderers when the formatting is dirty.
    void formatText();
    bool isFormatTextDirty() const { return _formatTextDirty; }

    // The parent of every renderer the formatting made.
    Node* getElementRenderersContainer() const { return _elementRenderersContainer; }

protected:
    void createRenderers() override;
    void adaptRenderers() override;

private:
    // A label for the text in the font (a font file when one of that name
    // exists, else a system font of that name); null when none can be made.
    static Label* makeLabel(const std::string& text, const std::string& fontName, float fontSize);
    void addNewLine();
    void pushToContainer(Node* renderer);
    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color3B& color, uint8_t opacity);
    void handleNodeRenderer(Node* renderer);
    void formatRenderers();

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0.0f;
    float _verticalSpace = 0.0f;
    Node* _elementRenderersContainer = nullptr;
};

} // namespace cc::ui
