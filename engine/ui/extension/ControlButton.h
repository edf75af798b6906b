#pragma once
// The push button of the extension controls. For each state it can hold a
// title, a title colour, a title node (any node with the label protocol)
// and a nine-slice background; needsLayout shows the current state's pair
// (falling back to NORMAL's) centred and sizes the button around them,
// either stretching the background around the title plus margins or using
// a preferred size. A touch highlights the button and, with zoom on touch
// down, scales it up over 0.05 s; touches report touch-down, drag and
// touch-up bits.

#include "ui/extension/Control.h"

#include <string>
#include <unordered_map>

namespace cc {
class SpriteFrame;
}
namespace cc::ui {
class Scale9Sprite;
}

namespace cc::extension {

class ControlButton : public Control {
public:
    // Tag of the zoom action run on highlight changes.
    static constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);

    // An empty system-font title ("Helvetica", 12) over an empty nine-slice.
    static ControlButton* create();
    // An empty system-font title ("Arial", 30) over the background.
    static ControlButton* create(ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    // A system-font title over an empty nine-slice.
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);

    ControlButton();
    ~ControlButton() override;

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool init() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    // The state's entry, else NORMAL's, else "", white, null, null.
    virtual std::string getTitleForState(State state);
    // An empty title erases the state's entry.
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state);
    // Replaces the state's node (removed with cleanup) by this one, added
    // hidden at z-order 1; the node it already holds only lays out again,
    // and null only erases the entry.
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual const std::string& getTitleTTFForState(State state);
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state);
    virtual void setTitleBMFontForState(const std::string& fntFile, State state);
    virtual const std::string& getTitleBMFontForState(State state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(State state);
    // As for title nodes; the preferred size, when set, is given to it.
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state);
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);

    virtual void setMargins(int marginH, int marginV);

    // Null title node: fails. Null background: an empty nine-slice.
    virtual bool initWithLabelAndBackground(Node* label, ui::Scale9Sprite* backgroundSprite);
    virtual bool initWithBackground(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleFont(const std::string& title, const std::string& fontName, float fontSize);

    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    virtual Node* getTitleLabel() const { return _titleLabel; }
    // Replace the retained reference only (no child is added or removed).
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    // (0, 0) turns adjust-background mode on; another size turns it off and
    // is given to every background.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const { return _marginV; }
    virtual int getHorizontalOrigin() const { return _marginH; }

    bool isPushed() const { return _isPushed; }
    const std::string& getCurrentTitle() const { return _currentTitle; }
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }

protected:
    bool _isPushed = false;
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    Node* _titleLabel = nullptr;                     // retained
    ui::Scale9Sprite* _backgroundSprite = nullptr; // retained
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 1.0f;
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    std::unordered_map<int, Node*> _titleLabelDispatchTable;                 // retained
    std::unordered_map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable; // retained
    int _marginV = 2;
    int _marginH = 8;
};

} // namespace cc::extension
