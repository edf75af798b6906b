// Device services: the DPI without a display, and accelerometer samples
// becoming acceleration events (through the input injector, the same entry
// point as the host's input scripts).

#include "director/Director.h"
#include "base/EventAcceleration.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerAcceleration.h"
#include "platform/Device.h"
#include "linux/InputInjector.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using cc::AccelerometerDispatcher;
using cc::Device;
using corvid::test::LogCapture;

namespace {

TEST(DeviceDPI, WithoutADisplayTheFallbackIsReportedAndCached)
{
    // No window is open in this process, so there is no monitor to measure.
    Device::setFallbackDPI(0);
    EXPECT_EQ(160, Device::getDPI());
    EXPECT_EQ(160, Device::getDPI());

    Device::setFallbackDPI(240);
    EXPECT_EQ(240, Device::getDPI());
    Device::setFallbackDPI(-3);
    EXPECT_EQ(160, Device::getDPI());
}

struct Sample {
    double x, y, z, timestamp;
};

class AccelerometerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dispatcher = cc::Director::getInstance()->getEventDispatcher();
        ASSERT_NE(nullptr, dispatcher);
        dispatcher->setEnabled(true);
        listener = cc::EventListenerAcceleration::create([this](cc::Acceleration* acc, cc::Event* event) {
            ASSERT_EQ(cc::Event::Type::ACCELERATION, event->getType());
            received.push_back({acc->x, acc->y, acc->z, acc->timestamp});
        });
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override
    {
        dispatcher->removeEventListener(listener);
        AccelerometerDispatcher::destroyInstance();
    }

    static void expectSample(const Sample& expected, const Sample& actual)
    {
        EXPECT_DOUBLE_EQ(expected.x, actual.x);
        EXPECT_DOUBLE_EQ(expected.y, actual.y);
        EXPECT_DOUBLE_EQ(expected.z, actual.z);
        EXPECT_DOUBLE_EQ(expected.timestamp, actual.timestamp);
    }

    cc::EventDispatcher* dispatcher = nullptr;
    cc::EventListenerAcceleration* listener = nullptr;
    std::vector<Sample> received;
};

TEST_F(AccelerometerTest, InjectedSamplesBecomeEventsOnlyWhileEnabled)
{
    cc::InputInjector injector(nullptr);
    Device::setAccelerometerInterval(0.05f);
    EXPECT_FLOAT_EQ(0.05f, AccelerometerDispatcher::sharedAccelerometerDispather()->getAccelerometerInterval());

    // Disabled (the initial state): nothing arrives.
    injector.acceleration(0.1, -0.9, 0.2, 1.0);
    Device::injectAcceleration(0.1, -0.9, 0.2, 1.0);
    EXPECT_TRUE(received.empty());

    Device::setAccelerometerEnabled(true);
    injector.acceleration(0.1, -0.9, 0.2, 1.5);
    Device::injectAcceleration(-0.25, 0.5, -1.0, 2.0);
    // An input script's sample takes the same path.
    ASSERT_TRUE(injector.loadScript("0 accel 0.3 0.4 -0.5 3.25\n"));
    injector.playFrame(0);
    ASSERT_EQ(3u, received.size());
    // Portrait: the samples arrive as they were given.
    expectSample({0.1, -0.9, 0.2, 1.5}, received[0]);
    expectSample({-0.25, 0.5, -1.0, 2.0}, received[1]);
    expectSample({0.3, 0.4, -0.5, 3.25}, received[2]);

    Device::setAccelerometerEnabled(false);
    injector.acceleration(0.1, 0.1, 0.1, 4.0);
    EXPECT_EQ(3u, received.size());
}

TEST_F(AccelerometerTest, SamplesFollowTheInterfaceOrientation)
{
    AccelerometerDispatcher* acc = AccelerometerDispatcher::sharedAccelerometerDispather();
    acc->setAccelerometerEnabled(true);
    EXPECT_EQ(AccelerometerDispatcher::PORTRAIT, acc->getInterfaceOrientation());

    struct Case {
        int orientation;
        Sample expected;
    };
    const Case cases[] = {
        {AccelerometerDispatcher::PORTRAIT, {0.1, -0.9, 0.2, 7}},
        // Upside down negates both axes without swapping them.
        {AccelerometerDispatcher::PORTRAIT_UPSIDE_DOWN, {-0.1, 0.9, 0.2, 7}},
        {AccelerometerDispatcher::LANDSCAPE_RIGHT, {0.9, 0.1, 0.2, 7}},
        {AccelerometerDispatcher::LANDSCAPE_LEFT, {-0.9, -0.1, 0.2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        received.clear();
        acc->setInterfaceOrientation(c.orientation);
        Device::injectAcceleration(0.1, -0.9, 0.2, 7);
        ASSERT_EQ(1u, received.size());
        expectSample(c.expected, received[0]);
    }

    // An orientation that is none of the four is reported; the values pass
    // unchanged.
    received.clear();
    LogCapture log;
    acc->setInterfaceOrientation(9);
    Device::injectAcceleration(0.1, -0.9, 0.2, 8);
    EXPECT_TRUE(log.contains("unknow orientation"));
    ASSERT_EQ(1u, received.size());
    expectSample({0.1, -0.9, 0.2, 8}, received[0]);
}

} // namespace
