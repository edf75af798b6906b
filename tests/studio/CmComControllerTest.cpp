// The controller component and its input switches: each switch registers or
// removes a listener with the director's dispatcher, and the listeners reach
// the delegate's hooks (overridden here); touch mode and priority changes
// re-register; destroying any controller turns the accelerometer off.

#include "studio/ComController.h"

#include "support/TestSupport.h"

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventListenerAcceleration.h"
#include "base/EventListenerKeyboard.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "director/Director.h"
#include "platform/Device.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ccs::ComController;

namespace {

// A controller that records which hooks its listeners reached.
class CmRecordingController : public ComController {
public:
    // The inherited create() would build a plain ComController, so the steps are done by hand
    // here. The caller gets an autoreleased object that lives until the pool is cleared.
    static CmRecordingController* make()
    {
        auto* controller = new CmRecordingController();
        controller->init();
        controller->autorelease();
        return controller;
    }
    // Returning true claims the touch; a one-by-one listener that declines it here is not told
    // when it ends.
    bool onTouchBegan(cc::Touch*, cc::Event*) override
    {
        calls.push_back("began");
        return true;
    }
    void onTouchEnded(cc::Touch*, cc::Event*) override { calls.push_back("ended"); }
    void onTouchesBegan(const std::vector<cc::Touch*>& touches, cc::Event*) override
    {
        calls.push_back("touches " + std::to_string(touches.size()));
    }
    void onKeyPressed(cc::EventKeyboard::KeyCode code, cc::Event*) override
    {
        calls.push_back("pressed " + std::to_string(int(code)));
    }
    void onKeyReleased(cc::EventKeyboard::KeyCode code, cc::Event*) override
    {
        calls.push_back("released " + std::to_string(int(code)));
    }
    // The reading is scaled by 10 and cut to an integer to keep the text exact, so 0.5 is recorded
    // as "acc 5".
    void onAcceleration(cc::Acceleration* acc, cc::Event*) override
    {
        calls.push_back("acc " + std::to_string(int(acc->x * 10)));
    }

    // Entries are in order of arrival. Tests clear the list between steps, so that each comparison
    // covers just the events sent since.
    std::vector<std::string> calls;
};

// The dispatcher and the accelerometer are shared by the whole process, so a listener or switch
// left on by one test would be seen by the next.
class CmComControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dispatcher = cc::Director::getInstance()->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        // A disabled dispatcher drops events without notice, so the state is set here and not
        // assumed.
        dispatcher->setEnabled(true);
        // The fixture holds the one reference that new gives and returns it in TearDown. The same
        // touch serves for both the begin and the end of a gesture.
        touch = new cc::Touch();
        touch->setTouchInfo(0, 10, 10);
    }
    void TearDown() override
    {
        touch->release();
        // Destroys the autoreleased controllers, which takes their listeners out of the shared
        // dispatcher.
        cc::PoolManager::getInstance()->getCurrentPool()->clear();
        cc::Device::setAccelerometerEnabled(false);
    }

    // Dispatch runs the listeners before it returns, so the event can live on the stack and the
    // tests can check the calls right away.
    void sendTouch(cc::EventTouch::EventCode code)
    {
        cc::EventTouch event;
        event.setEventCode(code);
        event.setTouches({touch});
        dispatcher->dispatchEvent(&event);
    }
    void sendKey(cc::EventKeyboard::KeyCode code, bool pressed)
    {
        cc::EventKeyboard event(code, pressed);
        dispatcher->dispatchEvent(&event);
    }

    cc::EventDispatcher* dispatcher = nullptr;
    cc::Touch* touch = nullptr;
};

TEST_F(CmComControllerTest, TouchSwitchRegistersByModeAndPriority)
{
    CmRecordingController* controller = CmRecordingController::make();
    EXPECT_EQ(controller->getName(), "CCComController");
    EXPECT_FALSE(controller->isTouchEnabled());
    EXPECT_EQ(controller->getTouchMode(), 0);
    EXPECT_EQ(controller->getTouchPriority(), -1);

    // Priority -1 on a fresh delegate: no change, nothing registered.
    controller->setTouchPriority(-1);
    EXPECT_EQ(controller->getTouchListener(), nullptr);

    controller->setTouchEnabled(true);
    // This pointer is good only until the next change of mode, priority or switch, since each of
    // those replaces or removes the listener.
    cc::EventListener* all = controller->getTouchListener();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getListenerID(), cc::EventListenerTouchAllAtOnce::LISTENER_ID);
    EXPECT_EQ(all->getFixedPriority(), -1);
    EXPECT_TRUE(all->isRegistered());
    sendTouch(cc::EventTouch::EventCode::BEGAN);
    // Mode 0 delivers touches as a group, recorded with their number.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"touches 1"}));

    // Mode 1 replaces it with a swallowing one-by-one listener.
    controller->setTouchMode(1);
    cc::EventListener* one = controller->getTouchListener();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getListenerID(), cc::EventListenerTouchOneByOne::LISTENER_ID);
    EXPECT_TRUE(static_cast<cc::EventListenerTouchOneByOne*>(one)->isSwallowTouches());
    EXPECT_EQ(one->getFixedPriority(), -1);
    // The old listener must be gone from the dispatcher; if both stayed, each touch would be
    // reported twice.
    EXPECT_FALSE(dispatcher->hasEventListener(cc::EventListenerTouchAllAtOnce::LISTENER_ID));
    controller->calls.clear();
    sendTouch(cc::EventTouch::EventCode::BEGAN);
    sendTouch(cc::EventTouch::EventCode::ENDED);
    // Two separate calls and no "touches" entry show that only the one-by-one listener is active.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"began", "ended"}));

    // A new priority re-registers at that priority.
    controller->setTouchPriority(-7);
    ASSERT_NE(controller->getTouchListener(), nullptr);
    // Fetched again, because the pointer in one belongs to the listener that was replaced.
    EXPECT_EQ(controller->getTouchListener()->getFixedPriority(), -7);

    controller->setTouchEnabled(false);
    EXPECT_EQ(controller->getTouchListener(), nullptr);
    EXPECT_FALSE(dispatcher->hasEventListener(cc::EventListenerTouchOneByOne::LISTENER_ID));
    controller->calls.clear();
    sendTouch(cc::EventTouch::EventCode::BEGAN);
    // Checks the effect as well as the registration: a touch sent now reaches no hook.
    EXPECT_TRUE(controller->calls.empty());

    // Changes while touch is off are only stored.
    controller->setTouchMode(0);
    EXPECT_EQ(controller->getTouchListener(), nullptr);
    EXPECT_EQ(controller->getTouchMode(), 0);
}

TEST_F(CmComControllerTest, KeypadAndAccelerometerSwitches)
{
    CmRecordingController* controller = CmRecordingController::make();
    controller->setKeypadEnabled(true);
    ASSERT_NE(controller->getKeyboardListener(), nullptr);
    // The keyboard listener uses the same priority, -1, that touch starts with.
    EXPECT_EQ(controller->getKeyboardListener()->getFixedPriority(), -1);
    sendKey(cc::EventKeyboard::KeyCode::KEY_BACKSPACE, true);
    sendKey(cc::EventKeyboard::KeyCode::KEY_BACKSPACE, false);
    // The 7 is the integer value of KEY_BACKSPACE, so inserting a key code before it would change
    // this text.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"pressed 7", "released 7"}));
    controller->setKeypadEnabled(false);
    EXPECT_EQ(controller->getKeyboardListener(), nullptr);
    EXPECT_FALSE(dispatcher->hasEventListener(cc::EventListenerKeyboard::LISTENER_ID));

    cc::AccelerometerDispatcher* device = cc::AccelerometerDispatcher::sharedAccelerometerDispather();
    controller->calls.clear();
    controller->setAccelerometerEnabled(true);
    // The switch does two things, starting the device and registering a listener, and turning it
    // off has to undo both.
    EXPECT_TRUE(device->isAccelerometerEnabled());
    ASSERT_NE(controller->getAccelerometerListener(), nullptr);
    EXPECT_EQ(controller->getAccelerometerListener()->getFixedPriority(), -1);
    // Stands in for a device reading; the x value of 0.5 arrives as "acc 5".
    cc::Device::injectAcceleration(0.5, 0, 0, 1.0);
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"acc 5"}));
    controller->setAccelerometerEnabled(false);
    EXPECT_FALSE(device->isAccelerometerEnabled());
    EXPECT_EQ(controller->getAccelerometerListener(), nullptr);
    EXPECT_FALSE(dispatcher->hasEventListener(cc::EventListenerAcceleration::LISTENER_ID));
}

// Destroying a controller removes what it holds and always turns the device
// accelerometer off, even when another user turned it on.
TEST_F(CmComControllerTest, DestroyingRemovesListenersAndStopsTheAccelerometer)
{
    cc::AccelerometerDispatcher* device = cc::AccelerometerDispatcher::sharedAccelerometerDispather();
    ComController* controller = ComController::create();
    // Adds a reference beside the one held by the pool, so the controller survives until both are
    // given up.
    controller->retain();
    controller->setTouchEnabled(true);
    controller->setKeypadEnabled(true);
    // Turned on directly and not through the controller, which makes the test itself the other
    // user.
    cc::Device::setAccelerometerEnabled(true);
    // Makes sure the listener was there, so that its absence afterwards means something.
    ASSERT_TRUE(dispatcher->hasEventListener(cc::EventListenerTouchAllAtOnce::LISTENER_ID));
    controller->release();
    // The release above left the pool's reference; dropping that one destroys the controller.
    cc::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(dispatcher->hasEventListener(cc::EventListenerTouchAllAtOnce::LISTENER_ID));
    EXPECT_FALSE(dispatcher->hasEventListener(cc::EventListenerKeyboard::LISTENER_ID));
    EXPECT_FALSE(device->isAccelerometerEnabled());
}

// Counts the calls that reach the node's update. The override does not pass them on to the base
// class.
struct CmCountingNode : cc::Node {
    void update(float) override { ++updates; }
    int updates = 0;
};

TEST_F(CmComControllerTest, AttachingSchedulesTheOwnersUpdate)
{
    cc::Scheduler* scheduler = cc::Director::getInstance()->getScheduler();
    // Created with new and not autoreleased, so the test owns the node until the release at the
    // end.
    auto* owner = new CmCountingNode();
    owner->init();
    // The node has to be running, or its scheduled update would stay paused and the count would
    // remain 0.
    owner->onEnter();
    ComController* controller = ComController::create();
    // No owner: nothing happens.
    controller->onEnter();
    scheduler->update(0.1f);
    EXPECT_EQ(owner->updates, 0);
    // Attaching is enough to start the updates; the test never schedules the owner itself.
    ASSERT_TRUE(owner->addComponent(controller));
    scheduler->update(0.1f);
    scheduler->update(0.1f);
    // One call for each of the two scheduler steps since attaching, and none from the step before.
    EXPECT_EQ(owner->updates, 2);
    // The scheduler is shared and outlives the node, so the update is taken off before the node is
    // released.
    owner->unscheduleUpdate();
    owner->onExit();
    owner->release();
}

} // namespace
