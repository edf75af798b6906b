/*
 * Implements a layer that turns input into overridable methods and script events, a coloured
 * rectangle, a two-colour gradient and a layer that shows one of several nodes at a time. Input
 * runs from a dispatcher listener through a lambda to an on... method, whose base version may pass
 * it to the script engine. For drawing, size and colour changes fill vertex arrays that a queued
 * render command reads later. The multiplexer holds its own reference to each node, so those not
 * shown stay alive.
 */
#include "2d/Layer.h"

#include "2d/SceneContext.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/Log.h"
#include "base/ScriptSupport.h"
#include "platform/Device.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/VertexLayout.h"
#include "math/Vec4.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>

namespace cc {

namespace {
// Script action codes of the touch phases.
enum { kActionBegan = 0, kActionMoved = 1, kActionEnded = 2, kActionCancelled = 3 };
} // namespace

// ============================================================== Layer

Layer::Layer()
{
    // With the anchor ignored for positioning, the position places the layer's lower left corner,
    // while the central anchor still serves rotation and scaling.
    _ignoreAnchorPointForPosition = true;
    Node::setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer()
{
    // The Node destructor takes every listener of this node out of the
    // dispatcher; only the layer's own references go here.
    if (_touchListener)
        _touchListener->release();
    if (_keyboardListener)
        _keyboardListener->release();
    if (_accelerationListener)
        _accelerationListener->release();
}

Layer* Layer::create()
{
    return createWith<Layer>([](Layer* l) { return l->init(); });
}

bool Layer::init()
{
    setContentSize(SceneContext::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const
{
    char buf[64];
    snprintf(buf, sizeof(buf), "<Layer | Tag = %d>", _tag);
    return buf;
}

// Returns 0 when there is no engine, which onTouchBegan takes as a refusal. The callers pass the
// address of a local object, so data is valid only during this call.
int Layer::sendScriptEvent(int type, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr)
        return 0;
    ScriptEvent event(static_cast<ScriptEventType>(type), data);
    return engine->sendEvent(&event);
}

// Takes the pointer by reference so that the caller's variable becomes null and a second drop does
// nothing. Removal from the dispatcher comes before the release, because the release may destroy
// the listener.
void Layer::dropListener(EventListener*& listener)
{
    if (listener == nullptr)
        return;
    _eventDispatcher->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

// The touch mode and the swallow flag are read only while the listener is being created. Changing
// either on an enabled layer therefore takes a new listener, which setTouchMode and
// setSwallowsTouches get by switching touch off and on.
void Layer::setTouchEnabled(bool enabled)
{
    if (_touchEnabled == enabled)
        return;
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    if (_touchListener)
        return;
    // A mode other than TOUCH_ALL_AT_ONCE gets one callback per touch. The swallow flag has an
    // effect in this branch only.
    if (_touchMode != TOUCH_ALL_AT_ONCE) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(_swallowsTouches);
        // The lambdas hold a bare this and do not keep the layer alive, so the listener must be
        // out of the dispatcher before the layer is gone.
        listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
        listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
        listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
        listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
        _touchListener = listener;
    } else {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { onTouchesBegan(t, e); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { onTouchesMoved(t, e); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { onTouchesEnded(t, e); };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) { onTouchesCancelled(t, e); };
        _touchListener = listener;
    }
    // This is the layer's own reference, given back by dropListener or the destructor. It keeps
    // the pointer valid until then, whatever the dispatcher does with the listener.
    _touchListener->retain();
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(int mode)
{
    if (_touchMode == mode)
        return;
    _touchMode = mode;
    if (_touchEnabled) {
        // Off first, since setTouchEnabled(true) alone would return early on the unchanged flag.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (_swallowsTouches == swallowsTouches)
        return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (_keyboardEnabled == enabled)
        return;
    _keyboardEnabled = enabled;
    // dropListener nulls only the local variable it is given, so the member has to be cleared
    // separately below. Otherwise it would keep pointing at a released listener, and the
    // destructor would release it a second time.
    EventListener* old = _keyboardListener;
    dropListener(old);
    _keyboardListener = nullptr;
    if (!enabled)
        return;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { onKeyPressed(key, e); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { onKeyReleased(key, e); };
    listener->retain();
    _keyboardListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (_accelerometerEnabled == enabled)
        return;
    _accelerometerEnabled = enabled;
    Device::setAccelerometerEnabled(enabled);
    EventListener* old = _accelerationListener;
    dropListener(old);
    _accelerationListener = nullptr;
    if (!enabled)
        return;
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acc, Event* e) { onAcceleration(acc, e); });
    // The lambda above is passed at creation, and a null result leaves the layer without a
    // listener to register.
    if (listener == nullptr)
        return;
    listener->retain();
    _accelerationListener = listener;
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
}

// Has an effect only while the accelerometer is enabled and the layer is running. The interval is
// not stored, so a call made earlier is not applied later.
void Layer::setAccelerometerInterval(double interval)
{
    if (_accelerometerEnabled && _running)
        Device::setAccelerometerInterval(float(interval));
}

// For a one-by-one listener the answer decides whether the later phases of this touch reach the
// layer. Without Lua the layer claims each touch; with Lua a nonzero script result claims it.
bool Layer::onTouchBegan(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return true;
    TouchScriptData data(kActionBegan, this, touch, event);
    return sendScriptEvent(kTouchEvent, &data) != 0;
}

void Layer::onTouchMoved(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchScriptData data(kActionMoved, this, touch, event);
    sendScriptEvent(kTouchEvent, &data);
}

void Layer::onTouchEnded(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchScriptData data(kActionEnded, this, touch, event);
    sendScriptEvent(kTouchEvent, &data);
}

void Layer::onTouchCancelled(Touch* touch, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchScriptData data(kActionCancelled, this, touch, event);
    sendScriptEvent(kTouchEvent, &data);
}

// The grouped phases return nothing, so unlike in onTouchBegan a script's answer is dropped and
// cannot refuse a touch.
void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(kActionBegan, this, touches, event);
    sendScriptEvent(kTouchesEvent, &data);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(kActionMoved, this, touches, event);
    sendScriptEvent(kTouchesEvent, &data);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(kActionEnded, this, touches, event);
    sendScriptEvent(kTouchesEvent, &data);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    if (_scriptType != kScriptTypeLua)
        return;
    TouchesScriptData data(kActionCancelled, this, touches, event);
    sendScriptEvent(kTouchesEvent, &data);
}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

// Scripts hear of a key when it goes up, not when it goes down, as onKeyPressed is empty. Keys and
// acceleration go to whatever script kind is set, while the touch methods serve Lua only.
void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*)
{
    if (_scriptType == kScriptTypeNone)
        return;
    KeypadScriptData data(static_cast<int>(keyCode), this);
    sendScriptEvent(kKeypadEvent, &data);
}

void Layer::onAcceleration(Acceleration* acceleration, Event*)
{
    if (_scriptType == kScriptTypeNone)
        return;
    BasicScriptData data(this, acceleration);
    sendScriptEvent(kAccelerometerEvent, &data);
}

// ============================================================== LayerColor

LayerColor::LayerColor()
{
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
}

LayerColor::~LayerColor() = default;

LayerColor* LayerColor::create()
{
    return createWith<LayerColor>([](LayerColor* l) { return l->init(); });
}

LayerColor* LayerColor::create(const Color4B& color)
{
    return createWith<LayerColor>([&](LayerColor* l) { return l->initWithColor(color); });
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height)
{
    return createWith<LayerColor>([&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

bool LayerColor::init()
{
    const Size& s = SceneContext::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), s.width, s.height);
}

bool LayerColor::initWithColor(const Color4B& color)
{
    const Size& s = SceneContext::getInstance()->getWinSize();
    return initWithColor(color, s.width, s.height);
}

// The other init and create variants end up here. The order matters: the corners are zeroed before
// setContentSize, which writes only the coordinates that depend on the size, and the displayed
// colour is set before updateColor, which reads it.
bool LayerColor::initWithColor(const Color4B& color, float width, float height)
{
    Layer::init();
    // Replaces the constructor's premultiplied setting, because updateColor writes colour channels
    // that are not multiplied by alpha.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& v : _squareVertices)
        v = Vec2::ZERO;
    updateColor();
    setContentSize(Size(width, height));
    // This program expects positions that already went through the model-view matrix, which is
    // what draw prepares.
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const
{
    char buf[64];
    snprintf(buf, sizeof(buf), "<LayerColor | Tag = %d>", _tag);
    return buf;
}

void LayerColor::changeWidthAndHeight(float width, float height)
{
    setContentSize(Size(width, height));
}

void LayerColor::changeWidth(float width)
{
    setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(float height)
{
    setContentSize(Size(_contentSize.width, height));
}

// The corners run bottom left, bottom right, top left, top right. Coordinates not written here
// stay at the zero set by initWithColor, so a size of 100 by 50 gives (0, 0), (100, 0), (0, 50)
// and (100, 50).
void LayerColor::setContentSize(const Size& size)
{
    _squareVertices[1].x = size.width;
    _squareVertices[2].y = size.height;
    _squareVertices[3].x = size.width;
    _squareVertices[3].y = size.height;
    Layer::setContentSize(size);
}

// Gives all four corners the same colour, scaled from 0..255 to 0..1; a channel of 51 becomes 0.2.
// It has to run after each change of the displayed colour or opacity, since drawing reads only the
// array.
void LayerColor::updateColor()
{
    for (Color4F& c : _squareColors) {
        c.r = _displayedColor.r / 255.0f;
        c.g = _displayedColor.g / 255.0f;
        c.b = _displayedColor.b / 255.0f;
        c.a = _displayedOpacity / 255.0f;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (renderer == nullptr)
        return;
    _customCommand.init(_globalZOrder);
    // The matrix is copied because the command runs after draw has returned. The layer itself is
    // held as a bare pointer, so it must still exist when the renderer executes the command.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);

    // The corners go through the model-view matrix here, so that the program
    // needs only the projection.
    for (int i = 0; i < 4; ++i) {
        // The command is only queued at this point, so filling the array after addCommand is still
        // in time for onDraw.
        Vec4 pos(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        transform.transformVector(pos, &pos);
        // Dividing by w turns the homogeneous result back into a 3D point; for a transform without
        // perspective w stays 1 and nothing changes.
        _noMVPVertices[i] = Vec3(pos.x / pos.w, pos.y / pos.w, pos.z / pos.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t)
{
    GLProgram* program = getGLProgram();
    if (program == nullptr)
        return;
    program->use();
    program->setUniformsForBuiltinsWithMatrix(transform);

    GL::bindClientVertices(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
    // Both attribute pointers refer to arrays inside this object, three floats per position and
    // four per colour, tightly packed.
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, false, 0, _noMVPVertices);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, false, 0, _squareColors);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // As a strip, the four corners make two triangles: corners 0, 1, 2 and corners 1, 2, 3. This
    // is why the top left corner comes before the top right one.
    GL::drawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (Renderer* counting = Renderer::getCountingRenderer())
        counting->addDrawnBatches(1, 4);
}

// ============================================================== LayerGradient

LayerGradient::LayerGradient() = default;
LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create()
{
    return createWith<LayerGradient>([](LayerGradient* l) { return l->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return createWith<LayerGradient>([&](LayerGradient* l) { return l->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    return createWith<LayerGradient>([&](LayerGradient* l) { return l->initWithColor(start, end, vector); });
}

bool LayerGradient::init()
{
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    // The default direction points down, which puts the start colour at the top and the end colour
    // at the bottom.
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

// The gradient's own fields are stored before the LayerColor initialiser runs, so they are in
// place when the colours are computed.
bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    _endColor.r = end.r;
    _endColor.g = end.g;
    _endColor.b = end.b;
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    // The start alpha lives in _startOpacity, and the node's own opacity begins at 255. Passing
    // start.a here would make updateColor multiply it in twice.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const
{
    char buf[64];
    snprintf(buf, sizeof(buf), "<LayerGradient | Tag = %d>", _tag);
    return buf;
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

// This is the opacity of the start end alone. The node's displayed opacity is multiplied in on
// top, so fading the node fades both ends together.
void LayerGradient::setStartOpacity(uint8_t opacity)
{
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    _endOpacity = opacity;
    updateColor();
}

// Only the direction counts, since updateColor divides by the length: (0, -5) gives the same
// gradient as (0, -1).
void LayerGradient::setVector(const Vec2& vector)
{
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed)
{
    _compressedInterpolation = compressed;
    updateColor();
}

// Projects each corner onto the gradient direction to get a mixing factor t, then blends the start
// and end colours by it. Between the corners GL interpolates.
void LayerGradient::updateColor()
{
    // Fills in the flat colour first; it remains as the result when the vector has length zero,
    // where no direction can be computed.
    LayerColor::updateColor();

    const float h = _alongVector.length();
    if (h == 0)
        return;

    const float c = 1.4142135f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    // Compressed interpolation stretches a diagonal direction to reach the
    // corners.
    if (_compressedInterpolation) {
        // Scales u so that |u.x| + |u.y| equals c, which makes t reach exactly 0 and 1 at opposite
        // extremes. A direction of (0, -1) grows to (0, -1.414), while (0.707, 0.707) already has
        // that sum and stays as it is. The sum cannot be zero, as u has length 1.
        const float h2 = 1 / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * h2 * c, u.y * h2 * c);
    }

    const float opacityf = _displayedOpacity / 255.0f;
    // The opacity of each end is scaled by that of the node: a start opacity of 128 under a
    // displayed opacity of 128 gives about 0.25.
    const Color4F S(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                    _startOpacity * opacityf / 255.0f);
    const Color4F E(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                    _endOpacity * opacityf / 255.0f);

    // A t of 1 gives the start colour and 0 the end colour.
    auto mix = [&](float t) {
        return Color4F(E.r + (S.r - E.r) * t, E.g + (S.g - E.g) * t, E.b + (S.b - E.b) * t,
                       E.a + (S.a - E.a) * t);
    };
    // The divisor is twice c, which maps sums from -c to c onto 0 to 1. For (0, -1) compressed,
    // both bottom corners get (1.414 - 1.414) / 2.828 = 0, the end colour, and both top corners 1,
    // the start colour. Uncompressed, the same vector gives 0.146 and 0.854, so neither pure
    // colour is reached.
    const float divisor = 2.828427f;
    // Bottom left, bottom right, top left, top right.
    _squareColors[0] = mix((c + u.x + u.y) / divisor);
    _squareColors[1] = mix((c - u.x + u.y) / divisor);
    _squareColors[2] = mix((c + u.x - u.y) / divisor);
    _squareColors[3] = mix((c - u.x - u.y) / divisor);
}

// ============================================================== LayerMultiplex

LayerMultiplex::LayerMultiplex() = default;

// Gives back the references taken by initWithNodes and addLayer. Slots emptied by
// switchToAndReleaseMe are null and are skipped.
LayerMultiplex::~LayerMultiplex()
{
    for (Node* layer : _layers) {
        if (layer) {
            layer->cleanup();
            layer->release();
        }
    }
    _layers.clear();
}

LayerMultiplex* LayerMultiplex::create()
{
    return createWith<LayerMultiplex>([](LayerMultiplex* l) { return l->init(); });
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers)
{
    return createWith<LayerMultiplex>([&](LayerMultiplex* l) { return l->initWithArray(layers); });
}

// Starts without any layer to show; addLayer followed by switchTo brings one in.
bool LayerMultiplex::init()
{
    if (!Layer::init())
        return false;
    _enabledLayer = 0;
    return true;
}

LayerMultiplex* LayerMultiplex::createWithNodes(const Vector<Node*>& nodes)
{
    return createWith<LayerMultiplex>([&](LayerMultiplex* l) { return l->initWithNodes(nodes); });
}

// Copies the pointers into a second list, because a Vector of Layer pointers does not convert to a
// Vector of Node pointers.
bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    Vector<Node*> nodes;
    nodes.reserve(layers.size());
    for (Layer* layer : layers)
        nodes.pushBack(layer);
    return initWithNodes(nodes);
}

// Fails on an empty list, since the first node is shown at once. The others are only stored and
// become children when switched to.
bool LayerMultiplex::initWithNodes(const Vector<Node*>& layers)
{
    if (layers.empty()) {
        log("LayerMultiplex: no layers to show");
        return false;
    }
    if (!Layer::init())
        return false;
    _layers.reserve(_layers.size() + size_t(layers.size()));
    for (Node* layer : layers) {
        // _layers does not count references itself, so each stored pointer needs its own retain,
        // matched by a release in the destructor or in switchToAndReleaseMe.
        layer->retain();
        _layers.push_back(layer);
    }
    _enabledLayer = 0;
    addChild(_layers[0]);
    return true;
}

std::string LayerMultiplex::getDescription() const
{
    char buf[96];
    snprintf(buf, sizeof(buf), "<LayerMultiplex | Tag = %d, Layers = %d", _tag, int(_children.size()));
    return buf;
}

// Appends the layer without showing it. With two layers stored, the new one gets index 2 and
// appears after switchTo(2).
void LayerMultiplex::addLayer(Layer* layer)
{
    if (layer == nullptr) {
        log("LayerMultiplex::addLayer: null layer");
        return;
    }
    layer->retain();
    _layers.push_back(layer);
}

// Guards both switch methods, so that a refused index leaves the shown layer in place. The
// operation text only names the caller in the log.
bool LayerMultiplex::checkIndex(int n, const char* operation) const
{
    if (n < 0 || size_t(n) >= _layers.size()) {
        log("LayerMultiplex::%s: index %d out of range (%d layers)", operation, n, int(_layers.size()));
        return false;
    }
    // A released layer keeps its slot, so an index can be in range and still have nothing to show.
    if (_layers[size_t(n)] == nullptr) {
        log("LayerMultiplex::%s: layer %d was released", operation, n);
        return false;
    }
    return true;
}

void LayerMultiplex::switchTo(int n)
{
    if (!checkIndex(n, "switchTo"))
        return;
    // The size test covers a multiplexer that had no layers yet. Removal is done with cleanup, but
    // the reference held in _layers keeps the node alive for a later switch back.
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer])
        removeChild(_layers[_enabledLayer], true);
    _enabledLayer = unsigned(n);
    addChild(_layers[_enabledLayer]);
}

// Like switchTo, but gives up the layer shown so far for good; its index is refused from then on.
void LayerMultiplex::switchToAndReleaseMe(int n)
{
    if (!checkIndex(n, "switchToAndReleaseMe"))
        return;
    // Going on with the shown layer's own index would empty the very slot that is added as a child
    // at the end.
    if (unsigned(n) == _enabledLayer) {
        log("LayerMultiplex::switchToAndReleaseMe: layer %d is the one shown", n);
        return;
    }
    if (_enabledLayer < _layers.size() && _layers[_enabledLayer]) {
        Node* shown = _layers[_enabledLayer];
        removeChild(shown, true);
        // The slot is emptied rather than erased, so that the other indexes keep their meaning:
        // with layers 0, 1 and 2 and layer 0 shown, a call with 2 leaves null, 1, 2. The local
        // pointer is what still allows the release afterwards.
        _layers[_enabledLayer] = nullptr;
        shown->release();
    }
    _enabledLayer = unsigned(n);
    addChild(_layers[_enabledLayer]);
}

} // namespace cc
