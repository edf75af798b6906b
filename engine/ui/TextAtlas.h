#pragma once
// A widget showing text from a character map: an image of fixed-size cells,
// one character each, in code order from a start character.

#include "ui/Widget.h"

#include <string>

namespace cc {
class Label;
}

namespace cc::ui {

class TextAtlas : public Widget {
public:
    TextAtlas();
    ~TextAtlas() override;

    static TextAtlas* create();
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    // The object factory's maker: create().
    static Ref* createInstance();

    // The start character is the first byte of `startCharMap` (0 when it is
    // empty).
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const;
    // The label's length in UTF-16 units.
    int getStringLength() const;

    Label* getLabelRenderer() const { return _labelAtlasRenderer; }

    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

protected:
    void onSizeChanged() override;
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

} // namespace cc::ui
