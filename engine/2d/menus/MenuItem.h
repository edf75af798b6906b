#pragma once
// Touchable entries of a Menu. The menu tells the item under the finger that
// it is selected, unselected and finally activated; the item shows its state
// and, on activation, calls its callback and raises a script tap event.
// MenuItemLabel shows a text (or any) node and zooms it while selected;
// MenuItemFont builds that label from a system font with class-wide defaults.

#include "2d/Node.h"

#include <functional>
#include <string>

namespace cc {

class LabelAtlas;

// Receives the activated item.
using ccMenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    static MenuItem* create();
    static MenuItem* create(const ccMenuCallback& callback);

    bool initWithCallback(const ccMenuCallback& callback);

    // The item's rectangle in its parent's space.
    Rect rect() const;

    // When enabled: the callback with the item, then the script tap event.
    // The item stays alive for the whole call, so a callback may remove it
    // from its menu (or replace the callback) safely.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const { return _selected; }

    void setCallback(const ccMenuCallback& callback) { _callback = callback; }

    std::string getDescription() const override;

    MenuItem() = default;
    ~MenuItem() override = default;

protected:
    bool _selected = false;
    bool _enabled = false;
    ccMenuCallback _callback;
};

class MenuItemLabel : public MenuItem {
public:
    // Tag of the zoom action run while the item is selected.
    static constexpr int ZOOM_ACTION_TAG = static_cast<int>(0xc0c05002u);

    static MenuItemLabel* create(Node* label);
    static MenuItemLabel* create(Node* label, const ccMenuCallback& callback);

    bool initWithLabel(Node* label, const ccMenuCallback& callback);

    // The node becomes the label: anchored at its corner, a child of the
    // item, which takes its size. The previous label is removed. Giving the
    // current label again changes nothing; a node of another parent, the
    // item itself or one of its ancestors is refused.
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }
    // Sets the text of a text label (nothing for other nodes) and takes its size.
    void setString(const std::string& text);

    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    MenuItemLabel() = default;
    ~MenuItemLabel() override;

protected:
    Color3B _colorBackup = Color3B::WHITE;
    float _originalScale = 1.0f;
    Color3B _disabledColor = Color3B(126, 126, 126);
    // A child of the item, also retained here so that a script that takes
    // it out of the item cannot leave this pointer dangling.
    Node* _label = nullptr;
};

// A label item over a character-map label; no behaviour of its own.
class MenuItemAtlasFont : public MenuItemLabel {
public:
    static MenuItemAtlasFont* create(const std::string& value, const std::string& charMapFile, int itemWidth,
                                     int itemHeight, char startCharMap,
                                     const ccMenuCallback& callback = ccMenuCallback());
    bool initWithString(const std::string& value, const std::string& charMapFile, int itemWidth, int itemHeight,
                        char startCharMap, const ccMenuCallback& callback);
};

class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& value = "");
    static MenuItemFont* create(const std::string& value, const ccMenuCallback& callback);

    bool initWithString(const std::string& value, const ccMenuCallback& callback);

    // Defaults for items created afterwards.
    static void setFontSize(int size);
    static int getFontSize();
    static void setFontName(const std::string& name);
    static const std::string& getFontName();

    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    void setFontNameObj(const std::string& name);
    const std::string& getFontNameObj() const { return _fontName; }

    MenuItemFont() = default;

protected:
    int _fontSize = 0;
    std::string _fontName;
};

} // namespace cc
