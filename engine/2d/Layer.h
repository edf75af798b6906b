#pragma once
// Screen-sized nodes that receive input, and three kinds built on them:
// Layer registers touch, keyboard and accelerometer listeners at scene-graph
// priority and turns their input into script events; LayerColor fills its
// rectangle with one colour; LayerGradient with a two-colour gradient along
// a direction; LayerMultiplex shows one layer of a list at a time.

#include "2d/Node.h"
#include "base/EventKeyboard.h"
#include "2d/Protocols.h"
#include "base/Types.h"
#include "renderer/CustomCommand.h"

#include <vector>

namespace cc {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class Touch;

class Layer : public Node {
public:
    // Touch modes: one listener that sees every touch of an event at once,
    // or one that sees one touch at a time and may claim (swallow) it.
    static constexpr int TOUCH_ALL_AT_ONCE = 0;
    static constexpr int TOUCH_ONE_BY_ONE = 1;

    static Layer* create();
    // Content size = the director's window size.
    bool init() override;
    std::string getDescription() const override;

    // Input callbacks, bound into the listeners; each forwards to the script
    // engine when the layer belongs to Lua. onTouchBegan claims the touch
    // (true) unless a Lua handler answers 0.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    // Changing the mode or the swallow flag while touches are on replaces
    // the touch listener. A mode other than 0 is one by one.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Also switches the device's accelerometer.
    virtual void setAccelerometerEnabled(bool enabled);
    // Passed to the device only while the accelerometer is on and the layer
    // runs; not kept otherwise.
    virtual void setAccelerometerInterval(double interval);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);

    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    // Older names of the keyboard switch.
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // The listeners registered for the layer, or null while an input is off.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }
    EventListenerAcceleration* getAccelerationListener() const { return _accelerationListener; }

    Layer();
    ~Layer() override;

protected:
    // Sends a script event to the current engine; 0 without one.
    int sendScriptEvent(int type, void* data);
    // Takes a listener out of the dispatcher and drops the layer's reference.
    void dropListener(EventListener*& listener);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Retained by the layer as well as by the dispatcher, so that the layer
    // can always hand them back even after the dispatcher forgot them.
    EventListener* _touchListener = nullptr;
    EventListenerKeyboard* _keyboardListener = nullptr;
    EventListenerAcceleration* _accelerationListener = nullptr;
    int _touchMode = TOUCH_ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    // Always true.
    virtual bool initWithColor(const Color4B& color, float width, float height);

    std::string getDescription() const override;

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateColor() override;

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    // The square in node space, corner order (0, 0), (w, 0), (0, h), (w, h)
    // (a triangle strip), its colours, and the corners as the last draw
    // placed them.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }
    const Vec3* getTransformedVertices() const { return _noMVPVertices; }

    LayerColor();
    ~LayerColor() override;

protected:
    // The draw step the renderer runs for the layer's command.
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    bool init() override;
    using LayerColor::initWithColor;
    // Along (0, -1): the start colour at the top, the end colour at the
    // bottom.
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    // Always true. The start colour becomes the layer's colour (opacity
    // 255); the start alpha becomes the start opacity.
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    std::string getDescription() const override;

    const Color3B& getStartColor() const { return _realColor; }
    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getEndColor() const { return _endColor; }
    void setEndColor(const Color3B& color);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setEndOpacity(uint8_t opacity);
    const Vec2& getVector() const { return _alongVector; }
    void setVector(const Vec2& vector);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }
    void setCompressedInterpolation(bool compressed);

    void updateColor() override;

    LayerGradient();
    ~LayerGradient() override;

protected:
    Color3B _endColor = Color3B(0, 0, 0);
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    // Holds the layers (retained) and shows the first; null (and a log line)
    // for an empty list.
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);
    // The same for nodes of any class: the layers are used only as nodes.
    static LayerMultiplex* createWithNodes(const Vector<Node*>& nodes);

    bool init() override;
    bool initWithArray(const Vector<Layer*>& layers);
    bool initWithNodes(const Vector<Node*>& nodes);

    std::string getDescription() const override;

    // Appends (and retains) a layer without showing it.
    void addLayer(Layer* layer);
    // Shows layer n in place of the shown one, which stays in the list and
    // is removed with cleanup. An index outside the list, or of a slot
    // emptied by switchToAndReleaseMe, is refused with a log line.
    void switchTo(int n);
    // The same, but the shown layer is also released and its slot emptied;
    // switching to the shown layer itself is refused.
    void switchToAndReleaseMe(int n);

    int getEnabledLayer() const { return int(_enabledLayer); }
    // The list; emptied slots hold null.
    const std::vector<Node*>& getLayers() const { return _layers; }

    LayerMultiplex();
    ~LayerMultiplex() override;

protected:
    // True for an index of a layer still in the list.
    bool checkIndex(int n, const char* operation) const;

    unsigned int _enabledLayer = 0;
    std::vector<Node*> _layers;
};

} // namespace cc
