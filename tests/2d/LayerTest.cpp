// Layers: touch, keyboard and accelerometer input through the real event
// dispatcher, with and without a Lua engine; colour and gradient layers by
// their vertices and by the pixels they draw; the multiplex's switching and
// its index checks.
#include "2d/Camera.h"
#include "2d/Layer.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "director/Director.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/ScriptSupport.h"
#include "base/Touch.h"
#include "platform/Device.h"
#include "support/TestSupport.h"

#include "SceneRenderSupport.h"
#include "support/DirectorClockSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cc;
using corvid::test::near;
using corvid::test::rgba;
using Names = std::vector<std::string>;
using Code = EventTouch::EventCode;

namespace {

// A layer that logs its input callbacks before the layer's own handling.
class InputLayer : public Layer {
public:
    // The layer is autoreleased, so a test that keeps it adds it to a scene. `log` is not owned
    // and must outlive any input sent to the layer.
    static InputLayer* make(Names* log)
    {
        auto* l = new InputLayer();
        l->init();
        l->_log = log;
        l->autorelease();
        return l;
    }
    // The base class runs first, so a script engine sees the touch before the entry is logged. Its
    // result is both written to the entry and returned, which leaves the decision to claim the
    // touch with Layer.
    bool onTouchBegan(Touch* t, Event* e) override
    {
        bool claimed = Layer::onTouchBegan(t, e);
        _log->push_back("began " + std::to_string(t->getID()) + (claimed ? " claimed" : ""));
        return claimed;
    }
    void onTouchMoved(Touch* t, Event* e) override
    {
        Layer::onTouchMoved(t, e);
        _log->push_back("moved " + std::to_string(t->getID()));
    }
    void onTouchEnded(Touch* t, Event* e) override
    {
        Layer::onTouchEnded(t, e);
        _log->push_back("ended " + std::to_string(t->getID()));
    }
    // Logs only how many touches came in the call, which is enough to tell one call with two
    // touches from two calls with one.
    void onTouchesBegan(const std::vector<Touch*>& ts, Event* e) override
    {
        Layer::onTouchesBegan(ts, e);
        _log->push_back("touches began " + std::to_string(ts.size()));
    }
    void onTouchesEnded(const std::vector<Touch*>& ts, Event* e) override
    {
        Layer::onTouchesEnded(ts, e);
        _log->push_back("touches ended " + std::to_string(ts.size()));
    }
    void onKeyPressed(EventKeyboard::KeyCode key, Event* e) override
    {
        Layer::onKeyPressed(key, e);
        _log->push_back("pressed " + std::to_string(int(key)));
    }
    void onKeyReleased(EventKeyboard::KeyCode key, Event* e) override
    {
        Layer::onKeyReleased(key, e);
        _log->push_back("released " + std::to_string(int(key)));
    }
    void onAcceleration(Acceleration* a, Event* e) override
    {
        Layer::onAcceleration(a, e);
        // One decimal of z is kept as a whole number: 0.5 is logged as 5.
        _log->push_back("acceleration " + std::to_string(int(a->z * 10)));
    }

private:
    Names* _log = nullptr;
};

// A Lua-typed engine that records the layer script events it receives and
// answers each with `answer`.
class LayerEventEngine : public ScriptEngineProtocol {
public:
    // Returned for every event, also for types that are not recorded; tests set it to 0 to refuse
    // a touch.
    int answer = 1;
    Names events;
    ccScriptType getScriptType() override { return kScriptTypeLua; }
    void removeScriptObjectByObject(Ref*) override {}
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    // The type decides what `data` points to, so each case casts to its own struct. Entries hold
    // the action code, the node's name and a detail: a touch that begins with ID 3 on layer L
    // becomes "touch 0 L 3".
    int sendEvent(ScriptEvent* evt) override
    {
        switch (evt->type) {
        case kTouchEvent: {
            auto* d = static_cast<TouchScriptData*>(evt->data);
            events.push_back("touch " + std::to_string(d->actionType) + " " + name(d->nativeObject) + " " +
                             std::to_string(d->touch->getID()));
            break;
        }
        case kTouchesEvent: {
            auto* d = static_cast<TouchesScriptData*>(evt->data);
            // For several touches the last figure is their count and not an ID.
            events.push_back("touches " + std::to_string(d->actionType) + " " + name(d->nativeObject) + " " +
                             std::to_string(d->touches.size()));
            break;
        }
        case kKeypadEvent: {
            auto* d = static_cast<KeypadScriptData*>(evt->data);
            // The action of a key event is the key code itself.
            events.push_back("keypad " + std::to_string(d->actionType) + " " + name(d->nativeObject));
            break;
        }
        case kAccelerometerEvent: {
            auto* d = static_cast<BasicScriptData*>(evt->data);
            events.push_back("accelerometer " + name(d->nativeObject) + " " +
                             std::to_string(int(static_cast<Acceleration*>(d->value)->z * 10)));
            break;
        }
        default:
            break;
        }
        return answer;
    }
    bool handleAssert(const char*) override { return false; }
    bool parseConfig(ConfigType, const std::string&) override { return false; }

private:
    // The pointer arrives without a type, so this holds only for events whose native object is a
    // Node. Tests name their layer to recognise it in the entries.
    static std::string name(void* node) { return static_cast<Node*>(node)->getName(); }
};

// Input tests put a layer into a running scene, send events through the director's dispatcher and
// compare the log afterwards. The director, script engine and accelerometer dispatcher are
// singletons shared by the whole process, so they are torn down after each test.
class LayerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Scene and layers go first, with the director and the pool, while the script engine still
        // exists.
        Director::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
        AccelerometerDispatcher::destroyInstance();
    }

    // Runs a scene through the director's own frames, so that scene-graph
    // listeners are ordered and resumed as in a game.
    Scene* runScene()
    {
        Director* director = Director::getInstance();
        // Switched on explicitly, since a disabled dispatcher drops the events it is given.
        director->getEventDispatcher()->setEnabled(true);
        Scene* scene = Scene::create();
        corvid::test::enterScene(scene);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(scene->isRunning());
        return scene;
    }

    // The event lives on the stack and is delivered before dispatchEvent() returns, so callers can
    // check their logs right away. The touches belong to the caller.
    void sendTouches(Code code, std::vector<Touch*> touches)
    {
        EventTouch event;
        event.setEventCode(code);
        event.setTouches(touches);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    }
};

} // namespace

TEST_F(LayerTest, ANewLayerHasItsInputsOffAndFillsTheWindow)
{
    // Set before the layer is created, because the layer takes its size from the window at that
    // moment.
    Director::getInstance()->setWinSize(Size(480, 320));
    Layer* layer = Layer::create();
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(Layer::TOUCH_ALL_AT_ONCE, layer->getTouchMode());
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_TRUE(layer->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(layer->getContentSize().equals(Size(480, 320)));
    // The origin sits at the position.
    layer->setPosition(10, 20);
    // If the anchor point counted, the box would start at (10 - 240, 20 - 160) = (-230, -140).
    EXPECT_TRUE(layer->getBoundingBox().equals(Rect(10, 20, 480, 320)));
    layer->setTag(4);
    EXPECT_EQ("<Layer | Tag = 4>", layer->getDescription());
}

TEST_F(LayerTest, TouchListenerFollowsTheModeAndTheSwallowFlag)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    // The listener's class shows which mode is in force, and the dispatcher check shows that it is
    // registered.
    ASSERT_NE(nullptr, dynamic_cast<EventListenerTouchAllAtOnce*>(layer->getTouchListener()));
    EXPECT_TRUE(dispatcher->hasEventListener(EventListenerTouchAllAtOnce::LISTENER_ID));

    // Changing the mode while touches are on swaps the listener: the old kind has to leave the
    // dispatcher, or the layer would get its touches twice.
    layer->setTouchMode(Layer::TOUCH_ONE_BY_ONE);
    auto* oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(nullptr, oneByOne);
    // The flag was not set for this listener; it comes from the layer's default.
    EXPECT_TRUE(oneByOne->isSwallowTouches());
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchAllAtOnce::LISTENER_ID));
    EXPECT_TRUE(dispatcher->hasEventListener(EventListenerTouchOneByOne::LISTENER_ID));

    layer->setSwallowsTouches(false);
    // Fetched again, because the pointer taken before the flag changed may no longer be the
    // layer's listener.
    oneByOne = dynamic_cast<EventListenerTouchOneByOne*>(layer->getTouchListener());
    ASSERT_NE(nullptr, oneByOne);
    EXPECT_FALSE(oneByOne->isSwallowTouches());

    layer->setTouchEnabled(false);
    EXPECT_EQ(nullptr, layer->getTouchListener());
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerTouchOneByOne::LISTENER_ID));

    // Settings changed while touches are off wait for the next switch-on.
    layer->setTouchMode(Layer::TOUCH_ALL_AT_ONCE);
    // The mode is stored, but no listener may appear while touches are off.
    EXPECT_EQ(nullptr, layer->getTouchListener());
    layer->setTouchEnabled(true);
    EXPECT_NE(nullptr, dynamic_cast<EventListenerTouchAllAtOnce*>(layer->getTouchListener()));
}

TEST_F(LayerTest, TouchesReachARunningLayerThroughTheDispatcher)
{
    Scene* scene = runScene();
    Names log;
    // The layer is not in a scene yet, though its touches are switched on below.
    InputLayer* layer = InputLayer::make(&log);
    layer->setTouchMode(Layer::TOUCH_ONE_BY_ONE);
    layer->setTouchEnabled(true);
    Touch t1, t2;
    t1.setTouchInfo(0, 10, 10);
    t2.setTouchInfo(1, 20, 20);

    // Not in the running scene: the listener is paused.
    sendTouches(Code::BEGAN, {&t1});
    EXPECT_TRUE(log.empty());

    // The scene is already running, so adding the layer enters it and resumes its listener.
    scene->addChild(layer);
    sendTouches(Code::BEGAN, {&t1, &t2});
    // Only touch 0 moves, so the log must hold one "moved" entry although both touches are
    // claimed.
    sendTouches(Code::MOVED, {&t1});
    sendTouches(Code::ENDED, {&t1, &t2});
    EXPECT_EQ((Names{"began 0 claimed", "began 1 claimed", "moved 0", "ended 0", "ended 1"}), log);

    // All at once: one call per event with every touch.
    log.clear();
    // Switched on a running layer: the replacement listener must work at once, without the layer
    // being added again.
    layer->setTouchMode(Layer::TOUCH_ALL_AT_ONCE);
    sendTouches(Code::BEGAN, {&t1, &t2});
    sendTouches(Code::ENDED, {&t1});
    EXPECT_EQ((Names{"touches began 2", "touches ended 1"}), log);

    // Off: nothing arrives.
    log.clear();
    layer->setTouchEnabled(false);
    sendTouches(Code::BEGAN, {&t1});
    EXPECT_TRUE(log.empty());
}

TEST_F(LayerTest, ALuaHandlerDecidesWhetherTheLayerClaimsATouch)
{
    auto* engine = new LayerEventEngine();
    // Installed before the layer exists, so the layer meets a Lua engine from its creation on.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Scene* scene = runScene();
    Names log;
    InputLayer* layer = InputLayer::make(&log);
    layer->setName("L");
    layer->setTouchMode(Layer::TOUCH_ONE_BY_ONE);
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    Touch t1;
    // ID 3 appears as the last figure of the expected entries.
    t1.setTouchInfo(3, 10, 10);

    // The handler answers 0: the touch is not claimed and its moves stay away.
    engine->answer = 0;
    sendTouches(Code::BEGAN, {&t1});
    sendTouches(Code::MOVED, {&t1});
    // The entry lacks " claimed", so the base class returned false, and without a claim the
    // dispatcher sends no move.
    EXPECT_EQ(Names{"began 3"}, log);
    EXPECT_EQ(Names{"touch 0 L 3"}, engine->events);

    log.clear();
    engine->events.clear();
    engine->answer = 1;
    sendTouches(Code::BEGAN, {&t1});
    sendTouches(Code::MOVED, {&t1});
    // InputLayer does not log cancelled touches, so this part is checked by the engine's entries
    // alone. The action codes run 0 began, 1 moved, 2 ended, 3 cancelled.
    sendTouches(Code::CANCELLED, {&t1});
    EXPECT_EQ((Names{"touch 0 L 3", "touch 1 L 3", "touch 3 L 3"}), engine->events);

    // All at once: multi-touch events with the action codes.
    engine->events.clear();
    layer->setTouchMode(Layer::TOUCH_ALL_AT_ONCE);
    Touch t2;
    t2.setTouchInfo(4, 30, 30);
    sendTouches(Code::BEGAN, {&t1, &t2});
    // Carries one touch, so the expected count is 1 between two events with 2.
    sendTouches(Code::MOVED, {&t2});
    sendTouches(Code::ENDED, {&t1, &t2});
    EXPECT_EQ((Names{"touches 0 L 2", "touches 1 L 1", "touches 2 L 2"}), engine->events);
}

TEST_F(LayerTest, KeysAndAccelerometerSamplesReachTheLayer)
{
    auto* engine = new LayerEventEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    Scene* scene = runScene();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    Names log;
    InputLayer* layer = InputLayer::make(&log);
    layer->setName("L");
    scene->addChild(layer);

    EventKeyboard backDown(EventKeyboard::KeyCode::KEY_BACKSPACE, true);
    EventKeyboard backUp(EventKeyboard::KeyCode::KEY_BACKSPACE, false);
    // The layer is in the running scene here, so only the switch can keep the key away.
    dispatcher->dispatchEvent(&backUp);
    EXPECT_TRUE(log.empty()); // keyboard off

    layer->setKeyboardEnabled(true);
    // Keypad and keyboard are two names for one switch; the test turns it on by one and off by the
    // other.
    EXPECT_TRUE(layer->isKeypadEnabled());
    EXPECT_TRUE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));
    dispatcher->dispatchEvent(&backDown);
    dispatcher->dispatchEvent(&backUp);
    // 7 is the numeric value of KEY_BACKSPACE.
    EXPECT_EQ((Names{"pressed 7", "released 7"}), log);
    // Only the release goes to the script, with the key code as its action.
    EXPECT_EQ(Names{"keypad 7 L"}, engine->events);
    layer->setKeypadEnabled(false);
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(dispatcher->hasEventListener(EventListenerKeyboard::LISTENER_ID));

    // The accelerometer switch also switches the device's sample source.
    log.clear();
    engine->events.clear();
    // A singleton apart from the director, which is why TearDown() destroys it separately.
    AccelerometerDispatcher* source = AccelerometerDispatcher::sharedAccelerometerDispather();
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(source->isAccelerometerEnabled());
    // Passed on to the device only while the accelerometer is on, so this order matters; the later
    // call with 0.5 leaves 0.25 in place.
    layer->setAccelerometerInterval(0.25);
    EXPECT_FLOAT_EQ(0.25f, source->getAccelerometerInterval());
    // Delivered before the call returns. The z value 0.5 becomes 5 in both logs.
    Device::injectAcceleration(0.1, 0.2, 0.5, 1.0);
    EXPECT_EQ(Names{"acceleration 5"}, log);
    EXPECT_EQ(Names{"accelerometer L 5"}, engine->events);

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(source->isAccelerometerEnabled());
    EXPECT_EQ(nullptr, layer->getAccelerationListener());
    layer->setAccelerometerInterval(0.5); // off: not passed on
    EXPECT_FLOAT_EQ(0.25f, source->getAccelerometerInterval());
    Device::injectAcceleration(0.1, 0.2, 0.7, 2.0);
    // A sample that got through would have added a second entry.
    EXPECT_EQ(Names{"acceleration 5"}, log);
}

TEST_F(LayerTest, ListenersOutliveADispatcherThatForgotThem)
{
    // Moving the layer to another dispatcher drops its listeners from the
    // old one; switching the inputs off afterwards must stay safe.
    Layer* layer = Layer::create();
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    // Starts with one reference, owned by the test. It is given up after the hand-over, when the
    // layer keeps its own.
    auto* other = new EventDispatcher();
    layer->setEventDispatcher(other);
    other->release();
    layer->setTouchEnabled(false);
    layer->setKeyboardEnabled(false);
    // Switching off must also clear the layer's pointers, although the first dispatcher no longer
    // knows the listeners.
    EXPECT_EQ(nullptr, layer->getTouchListener());
    EXPECT_EQ(nullptr, layer->getKeyboardListener());
}

TEST_F(LayerTest, ColourLayerSquareFollowsSizeColourAndOpacity)
{
    Director::getInstance()->setWinSize(Size(480, 320));
    // The opacity 128 becomes 128 / 255 = 0.50196 in the vertex colours checked below.
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 100, 50);
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->getContentSize().equals(Size(100, 50)));
    // The corners come in the order bottom left, bottom right, top left, top right, and index 3
    // therefore shows width and height together.
    const Vec2* v = layer->getSquareVertices();
    EXPECT_EQ(Vec2(0, 0), v[0]);
    EXPECT_EQ(Vec2(100, 0), v[1]);
    EXPECT_EQ(Vec2(0, 50), v[2]);
    EXPECT_EQ(Vec2(100, 50), v[3]);
    for (int i = 0; i < 4; ++i) {
        const Color4F& c = layer->getSquareColors()[i];
        EXPECT_FLOAT_EQ(1, c.r);
        EXPECT_FLOAT_EQ(0, c.g);
        EXPECT_FLOAT_EQ(0, c.b);
        EXPECT_NEAR(0.50196, c.a, 1e-5);
    }
    EXPECT_EQ(128, layer->getOpacity());
    // Fits the colours above: red stays 1 while alpha is about a half, so the colour is not
    // multiplied by alpha beforehand.
    EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, layer->getBlendFunc());

    layer->changeWidth(20);
    // The height stays at 50 when only the width changes.
    EXPECT_EQ(Vec2(20, 50), layer->getSquareVertices()[3]);
    layer->changeHeight(30);
    EXPECT_EQ(Vec2(20, 30), layer->getSquareVertices()[3]);
    layer->changeWidthAndHeight(7, 8);
    EXPECT_TRUE(layer->getContentSize().equals(Size(7, 8)));
    layer->setColor(Color3B(0, 51, 0));
    layer->setOpacity(255);
    // 51 / 255 = 0.2. Colour and opacity set after creation must reach the vertex colours too.
    EXPECT_FLOAT_EQ(0.2f, layer->getSquareColors()[2].g);
    EXPECT_FLOAT_EQ(1, layer->getSquareColors()[2].a);

    // The default layer is transparent black over the window.
    LayerColor* plain = LayerColor::create();
    EXPECT_TRUE(plain->getContentSize().equals(Size(480, 320)));
    EXPECT_EQ(0, plain->getOpacity());
    EXPECT_EQ("<LayerColor | Tag = -1>", plain->getDescription());
}

TEST_F(LayerTest, ColourLayerFillsItsRectangle)
{
    corvid::test::SceneRenderFixture gl;
    // Without a GL context nothing below could draw, so the test stops here.
    ASSERT_TRUE(gl.ok());
    Scene* scene = Scene::create();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), 20, 10);
    layer->setPosition(8, 16);
    scene->addChild(layer);
    // The scene is entered by hand because no director runs it; onExit() at the end is the
    // counterpart.
    scene->onEnter();
    gl.clear();
    scene->render(gl.renderer.get());
    const uint32_t BLUE = rgba(0, 0, 255), BLACK = rgba(0, 0, 0);
    // Inside: x 8..27, y 16..25; the pixels just outside stay clear.
    EXPECT_EQ(BLUE, gl.pixel(8, 16));
    // The last covered pixel: 8 + 20 - 1 = 27 and 16 + 10 - 1 = 25.
    EXPECT_EQ(BLUE, gl.pixel(27, 25));
    EXPECT_EQ(BLUE, gl.pixel(17, 20));
    EXPECT_EQ(BLACK, gl.pixel(7, 20));
    EXPECT_EQ(BLACK, gl.pixel(28, 20));
    EXPECT_EQ(BLACK, gl.pixel(17, 15));
    EXPECT_EQ(BLACK, gl.pixel(17, 26));

    // Moved (and half transparent), it draws at the new place next frame.
    layer->setPosition(40, 40);
    layer->setOpacity(128);
    gl.clear();
    scene->render(gl.renderer.get());
    // The old place must be empty, so the vertices really moved and were not just drawn a second
    // time.
    EXPECT_EQ(BLACK, gl.pixel(17, 20));
    // Blended over opaque black with alpha 128 / 255, blue becomes 255 * 0.502 = 128. Alpha is
    // scaled by itself: 128 * 0.502 + 255 * 0.498 = 64 + 127 = 191. The tolerance of 2 allows for
    // rounding.
    EXPECT_TRUE(near(gl.pixel(45, 45), rgba(0, 0, 128, 191), 2));
    // The square now covers x 40 to 59, so 60 is the first column outside.
    EXPECT_EQ(BLACK, gl.pixel(60, 45));
    scene->onExit();
}

TEST_F(LayerTest, GradientColoursRunAlongTheVector)
{
    LayerGradient* g = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(Color3B(255, 0, 0), g->getStartColor());
    EXPECT_EQ(Color3B(0, 0, 255), g->getEndColor());
    // By default the gradient runs downwards, with the start colour at the top.
    EXPECT_TRUE(g->getVector().equals(Vec2(0, -1)));
    EXPECT_TRUE(g->isCompressedInterpolation());

    struct Case {
        const char* name;
        Vec2 vector;
        // Which corners (bottom left, bottom right, top left, top right) are
        // pure start colour (red) and which pure end colour (blue).
        bool red[4];
    };
    // The last vector has length 5 and still gives pure colours at the corners, so only the
    // direction counts.
    const Case cases[] = {
        {"down", Vec2(0, -1), {false, false, true, true}},
        {"right", Vec2(1, 0), {true, false, true, false}},
        {"up", Vec2(0, 5), {true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g->setVector(c.vector);
        // The index follows the corner order of `red`. For "down", corner 0 is bottom left: red 0,
        // blue 1.
        for (int i = 0; i < 4; ++i) {
            const Color4F& col = g->getSquareColors()[i];
            EXPECT_NEAR(c.red[i] ? 1 : 0, col.r, 1e-5);
            EXPECT_NEAR(c.red[i] ? 0 : 1, col.b, 1e-5);
            EXPECT_NEAR(1, col.a, 1e-5);
        }
    }

    // A diagonal with compressed interpolation reaches the corners.
    g->setVector(Vec2(1, -1));
    EXPECT_NEAR(1, g->getSquareColors()[2].r, 1e-5); // top left: start
    EXPECT_NEAR(1, g->getSquareColors()[1].b, 1e-5); // bottom right: end
    // Bottom left lies halfway along the diagonal, so it gets half of each colour.
    EXPECT_NEAR(0.5, g->getSquareColors()[0].r, 1e-5);

    // Opacities scale the alpha at each end.
    g->setVector(Vec2(0, -1));
    // 51 / 255 = 0.2 and 102 / 255 = 0.4. The vector points down, so the start opacity shows at
    // the top (corner 3) and the end opacity at the bottom (corner 0).
    g->setStartOpacity(51);
    g->setEndOpacity(102);
    EXPECT_NEAR(0.2, g->getSquareColors()[3].a, 1e-5);
    EXPECT_NEAR(0.4, g->getSquareColors()[0].a, 1e-5);

    // No direction: one colour, the layer's displayed colour and opacity.
    g->setVector(Vec2(0, 0));
    // The alpha is 1, so the start and end opacities of 0.2 and 0.4 set above play no part here.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(1, g->getSquareColors()[i].r, 1e-6);
        EXPECT_NEAR(0, g->getSquareColors()[i].b, 1e-6);
        EXPECT_NEAR(1, g->getSquareColors()[i].a, 1e-6);
    }

    // The default gradient is opaque black at both ends.
    LayerGradient* plain = LayerGradient::create();
    EXPECT_EQ(Color3B(0, 0, 0), plain->getStartColor());
    EXPECT_EQ(255, plain->getStartOpacity());
    EXPECT_EQ(255, plain->getEndOpacity());
    EXPECT_EQ("<LayerGradient | Tag = -1>", plain->getDescription());
}

TEST_F(LayerTest, GradientPixelsRunFromStartToEndColour)
{
    corvid::test::SceneRenderFixture gl;
    ASSERT_TRUE(gl.ok());
    const int size = corvid::test::SceneRenderFixture::kSize;
    Scene* scene = Scene::create();
    LayerGradient* g = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    // The row and column formulas below need a gradient that covers the whole target.
    ASSERT_TRUE(g->getContentSize().equals(Size(size, size)));
    scene->addChild(g);
    scene->onEnter();

    // Down the vector: red at the top row, blue at the bottom row, linear in
    // between (a pixel centre at y + 0.5).
    gl.clear();
    scene->render(gl.renderer.get());
    // Takes in both edges and the two rows on either side of the middle, where a wrong offset or a
    // kink would show.
    for (int y : {0, 1, 16, 31, 32, 48, 62, 63}) {
        // Rows count from the bottom, so t is the share of the start colour. With a size of 64,
        // row 0 has t = 0.5 / 64 = 0.0078, which gives red 2 and blue 253.
        const float t = (y + 0.5f) / size;
        const uint32_t expected = rgba(uint8_t(std::lround(255 * t)), 0, uint8_t(std::lround(255 * (1 - t))));
        EXPECT_TRUE(near(gl.pixel(5, y), expected, 2)) << "row " << y;
        // A second column in the same row shows that the colour does not change across the vector.
        EXPECT_TRUE(near(gl.pixel(50, y), expected, 2)) << "row " << y;
    }
    EXPECT_TRUE(near(gl.pixel(20, 63), rgba(255, 0, 0), 3));
    EXPECT_TRUE(near(gl.pixel(20, 0), rgba(0, 0, 255), 3));

    // Along x: red on the left, blue on the right.
    g->setVector(Vec2(1, 0));
    gl.clear();
    scene->render(gl.renderer.get());
    for (int x : {0, 32, 63}) {
        // Here t grows away from the start colour, so red takes 1 - t and blue takes t, the
        // reverse of the rows above.
        const float t = (x + 0.5f) / size;
        const uint32_t expected = rgba(uint8_t(std::lround(255 * (1 - t))), 0, uint8_t(std::lround(255 * t)));
        EXPECT_TRUE(near(gl.pixel(x, 10), expected, 2)) << "column " << x;
    }
    scene->onExit();
}

TEST_F(LayerTest, MultiplexShowsOneLayerAndChecksItsIndexes)
{
    Layer* a = Layer::create();
    Layer* b = Layer::create();
    Layer* c = Layer::create();
    LayerMultiplex* m = LayerMultiplex::createWithArray(Vector<Layer*>{a, b});
    ASSERT_NE(nullptr, m);
    // The first layer of the list is shown from the start; the others are listed but have no
    // parent.
    EXPECT_EQ(m, a->getParent());
    EXPECT_EQ(nullptr, b->getParent());
    m->setTag(3);
    // Two layers are listed, but the figure is 1, the number of children.
    EXPECT_EQ("<LayerMultiplex | Tag = 3, Layers = 1", m->getDescription());

    m->switchTo(1);
    // The hidden layer loses its parent but stays in the list, which is what lets switchTo(0)
    // bring it back.
    EXPECT_EQ(nullptr, a->getParent());
    EXPECT_EQ(m, b->getParent());
    EXPECT_EQ(1, m->getEnabledLayer());
    m->switchTo(0);
    EXPECT_EQ(m, a->getParent());
    EXPECT_EQ(nullptr, b->getParent());

    // Bad indexes change nothing.
    corvid::test::LogCapture logs;
    // With two layers the valid indexes are 0 and 1, so 2 is just past the end.
    m->switchTo(2);
    m->switchTo(-1);
    m->switchToAndReleaseMe(5);
    // Releasing the layer while switching to itself would leave an empty slot on show, so the call
    // must do nothing.
    m->switchToAndReleaseMe(0); // the shown one
    EXPECT_EQ(0, m->getEnabledLayer());
    EXPECT_EQ(m, a->getParent());
    EXPECT_EQ(1, m->getChildrenCount());
    EXPECT_TRUE(logs.contains("out of range"));

    // An added layer can be shown; switching away and releasing empties the
    // old slot, which cannot be shown again.
    m->addLayer(c);
    m->addLayer(nullptr);
    // a, b and c; the null layer is not listed.
    ASSERT_EQ(3u, m->getLayers().size());
    // Keeps `a` alive for the count below, whatever the multiplex gives up; matched by the
    // release() further down.
    a->retain();
    const unsigned before = a->getReferenceCount();
    // Shows c and clears slot 0 without removing it, so b and c keep the indexes 1 and 2.
    m->switchToAndReleaseMe(2);
    EXPECT_EQ(m, c->getParent());
    EXPECT_EQ(nullptr, m->getLayers()[0]);
    EXPECT_EQ(before - 2, a->getReferenceCount()); // no longer a child, no longer listed
    logs.clear();
    // Index 0 is still in range but its slot is null, so another message is logged and c stays on
    // show.
    m->switchTo(0);
    EXPECT_TRUE(logs.contains("was released"));
    EXPECT_EQ(m, c->getParent());
    a->release();

    // An empty list makes no multiplex; an empty multiplex takes layers later.
    EXPECT_EQ(nullptr, LayerMultiplex::createWithArray(Vector<Layer*>()));
    LayerMultiplex* empty = LayerMultiplex::create();
    ASSERT_NE(nullptr, empty);
    // With no layers even index 0 is invalid, so no child appears.
    empty->switchTo(0);
    EXPECT_EQ(0, empty->getChildrenCount());
    Layer* d = Layer::create();
    empty->addLayer(d);
    // Adding a layer only lists it; it becomes a child with the switchTo() that follows.
    EXPECT_EQ(nullptr, d->getParent());
    empty->switchTo(0);
    EXPECT_EQ(empty, d->getParent());
}
