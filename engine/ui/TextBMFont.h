#pragma once
// A widget showing text in a bitmap font (.fnt). Text given before a font
// file is remembered and shown once the font is loaded.

#include "ui/Widget.h"

#include <string>

namespace cc {
class Label;
}

namespace cc::ui {

class TextBMFont : public Widget {
public:
    TextBMFont();
    ~TextBMFont() override;

    static TextBMFont* create();
    // setFntFile, then setString.
    static TextBMFont* create(const std::string& text, const std::string& filename);
    // The object factory's maker: create().
    static Ref* createInstance();

    // An empty name is ignored.
    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    // The stored text, shown or not.
    const std::string& getString() const { return _stringValue; }
    // The label's length in UTF-16 units.
    int getStringLength() const;

    Label* getLabelRenderer() const { return _labelBMFontRenderer; }

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    Label* _labelBMFontRenderer = nullptr;
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace cc::ui
