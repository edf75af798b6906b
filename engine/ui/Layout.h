#pragma once
// The container widget: holds widget children and places them through a
// layout manager chosen by its layout type (absolute, vertical, horizontal,
// relative), draws an optional background colour (solid or gradient) and
// background image (plain or nine-slice), and can clip its content to its
// own rectangle with the stencil buffer or the scissor box. It also decides
// where the D-pad focus goes inside it: to the previous or next child along
// its direction, wrapping when it loops, climbing to the enclosing layout at
// its ends, and passing the focus into child layouts.

#include "ui/Widget.h"

#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"

#include <cstdint>
#include <functional>
#include <string>

namespace cc {
class DrawNode;
class LayerColor;
class LayerGradient;
class Renderer;
} // namespace cc

namespace cc::ui {

class LayoutManager;
class Scale9Sprite;

// What the layout managers see of a layout.
class LayoutProtocol {
public:
    LayoutProtocol() = default;
    virtual ~LayoutProtocol() = default;

    // A new, autoreleased manager for this layout's type, or null.
    virtual LayoutManager* newLayoutManager() = 0;
    // The area the children are placed in.
    virtual Size getLayoutAreaSize() const = 0;
    // The elements to place, in order.
    virtual Vector<Node*>& getLaidOutChildren() = 0;
    // Places the children when the layout is marked dirty.
    virtual void doLayout() = 0;
};

class Layout : public Widget, public LayoutProtocol {
public:
    // Layout types. Values outside the list are stored but place nothing.
    enum class Type : int32_t {
        ABSOLUTE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        RELATIVE = 3,
    };
    enum class ClippingType : int32_t {
        STENCIL = 0,
        SCISSOR = 1,
    };
    enum class BackGroundColorType : int32_t {
        NONE = 0,
        SOLID = 1,
        GRADIENT = 2,
    };

    Layout();
    ~Layout() override;

    static Layout* create();
    // The object factory's creator ("Layout").
    static Ref* createInstance();

    // ---- Widget and Node operations ----
    std::string getDescription() const override;
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    bool init() override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // ---- operations added by Layout ----
    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void doLayout() override;
    LayoutManager* newLayoutManager() override;
    Size getLayoutAreaSize() const override;
    Vector<Node*>& getLaidOutChildren() override;

    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }

    // Marks the layout to be laid out at its next visit; force lays it out
    // at once.
    void requestDoLayout() { _doLayoutDirty = true; }
    void forceDoLayout();

    // ---- background colour ----
    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundColor() const { return _color; }
    const Color3B& getBackGroundStartColor() const { return _startColor; }
    const Color3B& getBackGroundEndColor() const { return _endColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _colorOpacity; }
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // ---- background image ----
    // An empty name is ignored. Kind: a local image file or a sprite-frame
    // name.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    void removeBackGroundImage();
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
    void setBackGroundImageOpacity(uint8_t opacity);
    uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    // The background sprite, or null while there is none.
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }

    // ---- focus ----
    // Focus wraps around at the ends of this layout.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // Focus entering this layout goes to one of its children.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }

    // Chooses, for a direction and the widget that has the focus, the index
    // of the child that receives the focus entering this layout. Bound by
    // init to the nearest-child search and re-chosen (nearest or farthest)
    // each time the focus is passed in.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // Called with each child about to leave this layout, by whichever path
    // (its own removal, the parent's, removing all); the child is still
    // held. A list view keeps its items in step with its inner container by
    // it. Empty by default.
    void setChildLeavingCallback(std::function<void(Node*)> callback) { _childLeaving = std::move(callback); }

    // ---- clipping state, for nested clipping and the hit test ----
    // The scissor rectangle in world points, cut by the nearest clipping
    // layout above; recomputed only after onEnter or a size change.
    const Rect& getClippingRect();
    // The stencil shape while stencil clipping is on, else null.
    DrawNode* getClippingStencil() const { return _clippingStencil; }

protected:
    // ---- Widget operations ----
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copyClassProperties(Widget* model) override;

    // The clipped visits (type 0 and type 1).
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // Redraws the stencil shape for the content size.
    void setStencilClippingSize();

    // Gives a widget child a parameter of the kind this layout type reads
    // when it lacks one.
    void supplyTheLayoutParameterLackToChild(Widget* child);

    void addBackGroundImage();

    // ---- focus search ----
    Size getLayoutAccumulatedSize() const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    float calculateDistance(Widget* baseWidget, bool nearest) const;
    float calculateNearestDistance(Widget* baseWidget) const { return calculateDistance(baseWidget, true); }
    float calculateFarthestDistance(Widget* baseWidget) const { return calculateDistance(baseWidget, false); }
    // The child that receives the focus coming from `baseWidget`: the one
    // nearest to it (farthest from it).
    int findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest);
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
    {
        return findChildWidgetIndex(direction, baseWidget, true);
    }
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget)
    {
        return findChildWidgetIndex(direction, baseWidget, false);
    }
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* findFirstNonLayoutWidget();
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    Widget* getChildWidgetByIndex(ssize_t index) const;
    // The first widget child from index `from` on (back from it).
    Widget* widgetAlong(ssize_t from, bool forward) const;
    // The widget that receives the focus moving from `current` to the next
    // child (forward) or the previous one.
    Widget* getFocusedWidgetAlong(FocusDirection direction, Widget* current, bool forward);
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current)
    {
        return getFocusedWidgetAlong(direction, current, false);
    }
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current)
    {
        return getFocusedWidgetAlong(direction, current, true);
    }
    bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
    bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
    bool isFocusTarget(Node* node) const;
    bool hasFocusTarget() const;
    Widget* giveUpFocusSearch(Widget* current) const;

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B(255, 255, 255);
    uint8_t _backGroundImageOpacity = 255;

    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _color = Color3B(255, 255, 255);
    Color3B _startColor = Color3B(255, 255, 255);
    Color3B _endColor = Color3B(255, 255, 255);
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    uint8_t _colorOpacity = 255;

    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;
    // Set while this layout draws unclipped for want of stencil bits, so
    // that it says so once.
    bool _warnedTooDeep = false;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    bool _isInterceptTouch = false;
    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;

private:
    std::function<void(Node*)> _childLeaving;
};

} // namespace cc::ui
