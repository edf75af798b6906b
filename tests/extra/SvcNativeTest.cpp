// The scripts' native services over the host stand-ins: alerts and their
// listeners, the indicator, device services and reachability.
#include "extra/Native.h"
#include "extra/NativeScriptCalls.h"
#include "extra/Network.h"

#include "base/Scheduler.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/HostPaths.h"
#include "linux/HostAlerts.h"
#include "linux/HostDevice.h"
#include "linux/HostReachability.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace cc;
using namespace cc::extra;

namespace {

// What the services asked of Lua: handler calls with their tables, and
// released handler ids.
struct SvcNativeScript {
    // The records are function-local statics, so the callbacks and the tests share one list that
    // outlives each test; install() empties it. An entry holds the handler id and the table it was
    // called with, in call order.
    static std::vector<std::pair<int, ValueMap>>& calls()
    {
        static std::vector<std::pair<int, ValueMap>> c;
        return c;
    }
    static std::vector<int>& released()
    {
        static std::vector<int> r;
        return r;
    }
    // Run inside a handler call, as a script's listener would.
    static std::map<int, std::function<void()>>& reactions()
    {
        // Keyed by handler id; a handler without an entry is only recorded. A reaction must not
        // erase its own entry while it runs.
        static std::map<int, std::function<void()>> r;
        return r;
    }
    // Called from SetUp, so each test starts with empty records and with callbacks that write to
    // them.
    static void install()
    {
        calls().clear();
        released().clear();
        reactions().clear();
        ScriptCalls c;
        c.callWithTable = [](int handler, const ValueMap& table) {
            // Recorded before the reaction runs, so calls that a reaction causes come after this
            // one in the list.
            calls().emplace_back(handler, table);
            auto it = reactions().find(handler);
            if (it != reactions().end())
                it->second();
        };
        c.release = [](int handler) { released().push_back(handler); };
        setScriptCalls(c);
    }
};

class SvcNativeTest : public ::testing::Test {
protected:
    // The data root is set before FileUtils is destroyed, so the next instance is made under the
    // new folder. Automatic answers are off: a click then comes only from a test's own click(),
    // unless the test turns them on again.
    void SetUp() override
    {
        HostPaths::setDataRoot(data.path());
        FileUtils::destroyInstance();
        HostAlerts::getInstance()->reset();
        HostAlerts::getInstance()->setAutoAnswer(false);
        HostDevice::getInstance()->reset();
        HostReachability::getInstance()->reset();
        NativeIOS::purgeSharedInstance();
        SvcNativeScript::install();
    }
    void TearDown() override
    {
        // Purged while the recording callbacks are still set, so a listener released by the purge
        // still has somewhere to go; the callbacks are emptied afterwards.
        NativeIOS::purgeSharedInstance();
        HostAlerts::getInstance()->reset();
        setScriptCalls(ScriptCalls{});
        Director::destroyInstance();
        FileUtils::destroyInstance();
        HostPaths::setDataRoot("");
    }
    // One scheduler tick of a sixtieth of a second. Alert clicks are delivered to their listener
    // in such a tick, so tests call this between click() and looking at calls().
    void frame() { Director::getInstance()->getScheduler()->update(1.0f / 60); }
    // at() throws when the key is missing, so a table without a button index fails the test
    // instead of reading as 0.
    static int buttonIndexOf(const ValueMap& table) { return table.at("buttonIndex").asInt(); }

    // As a member it is constructed before SetUp and destroyed after TearDown, so the folder
    // object exists for as long as the data root points at it.
    corvid::test::TempDir data;
};

// Buttons count from 0 with the cancel button first, while the listener gets that index plus one:
// clicking "OK" at index 1 reports 2. Each pass needs the previous alert gone, since createAlert
// does nothing while one exists.
TEST_F(SvcNativeTest, ClickReportsButtonIndexPlusOneOnTheNextFrameAndEndsTheAlert)
{
    struct Case {
        int clicked;
        int reported;
    };
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}}) {
        SvcNativeScript::calls().clear();
        Native::createAlert("Quit?", "Progress is kept", "Cancel");
        EXPECT_EQ(1, Native::addAlertButton("OK"));
        EXPECT_EQ(2, Native::addAlertButton(nullptr));
        Native::showAlert(7);
        const HostAlerts::Alert* shown = HostAlerts::getInstance()->shownAlert();
        ASSERT_NE(nullptr, shown);
        // The null title added above appears as "Button". The extra parentheses keep the macro
        // from splitting the list at its commas.
        EXPECT_EQ((std::vector<std::string>{"Cancel", "OK", "Button"}), shown->buttons);
        ASSERT_TRUE(HostAlerts::getInstance()->click(c.clicked));
        EXPECT_TRUE(SvcNativeScript::calls().empty()) << "reported inside the asking call";
        frame();
        ASSERT_EQ(1u, SvcNativeScript::calls().size());
        EXPECT_EQ(7, SvcNativeScript::calls()[0].first);
        EXPECT_EQ("clicked", SvcNativeScript::calls()[0].second.at("action").asString());
        EXPECT_EQ(c.reported, buttonIndexOf(SvcNativeScript::calls()[0].second));
        EXPECT_FALSE(NativeIOS::sharedInstance()->hasAlertView());
        EXPECT_EQ(7, SvcNativeScript::released().back());
    }
}

// The listener of a clicked alert shows the next alert: the next one must
// be a fresh alert of its own and its click must reach its own listener.
TEST_F(SvcNativeTest, ListenerShowsTheNextAlert)
{
    // This runs inside the first listener's call, within frame(). The first alert must already be
    // let go by then, or createAlert would be ignored and the button would be added to the old
    // alert.
    SvcNativeScript::reactions()[1] = [] {
        // Without a cancel title there is no cancel button, so "Fine" gets index 0 and its click
        // is reported as 1.
        Native::createAlert("Second", "", nullptr);
        Native::addAlertButton("Fine");
        Native::showAlert(2);
    };
    Native::createAlert("First", "", "Close");
    Native::showAlert(1);
    HostAlerts::getInstance()->click(0);
    frame();
    const HostAlerts::Alert* second = HostAlerts::getInstance()->shownAlert();
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("Second", second->title);
    EXPECT_EQ(std::vector<std::string>{"Fine"}, second->buttons);
    // Ending the first alert must not clear the listener that was registered while its own
    // listener was running.
    EXPECT_EQ(2, NativeIOS::sharedInstance()->alertViewLuaListener());
    HostAlerts::getInstance()->click(0);
    frame();
    ASSERT_EQ(2u, SvcNativeScript::calls().size());
    EXPECT_EQ(2, SvcNativeScript::calls()[1].first);
    EXPECT_EQ(1, buttonIndexOf(SvcNativeScript::calls()[1].second));
}

TEST_F(SvcNativeTest, UnusedListenersAreReleased)
{
    // No alert to show: nobody will ever call the listener.
    Native::showAlert(5);
    EXPECT_EQ(std::vector<int>{5}, SvcNativeScript::released());
    EXPECT_EQ(nullptr, HostAlerts::getInstance()->shownAlert());

    // Cancelled: the alert goes without a click and its listener with it.
    Native::createAlert("A", "B", "C");
    Native::showAlert(6);
    Native::cancelAlert();
    // Both releases have happened before any frame runs: showing without an alert and cancelling
    // release at once, unlike a click, which waits for the next tick.
    EXPECT_EQ((std::vector<int>{5, 6}), SvcNativeScript::released());
    frame();
    EXPECT_TRUE(SvcNativeScript::calls().empty());
    EXPECT_FALSE(HostAlerts::getInstance()->click(0));

    // A native delegate takes the alert's clicks instead of the listener.
    struct Delegate : AlertViewDelegate {
        int index = -1;
        void alertViewClickedButtonAtIndex(int i) override { index = i; }
    } delegate;
    Native::createAlert("A", "B", "C");
    Native::showAlert(8);
    // The alert is already shown with listener 8; showing it again with a delegate replaces that
    // listener, which is released on the spot.
    Native::showAlert(&delegate);
    EXPECT_EQ(8, SvcNativeScript::released().back());
    HostAlerts::getInstance()->click(0);
    frame();
    // A delegate gets the plain index from 0, not the plus-one value that listeners get; -1 would
    // mean it was never called.
    EXPECT_EQ(0, delegate.index);
    EXPECT_TRUE(SvcNativeScript::calls().empty());
}

TEST_F(SvcNativeTest, OneAlertAtATimeAndUnscriptedAlertsClickButtonZero)
{
    HostAlerts::getInstance()->setAutoAnswer(true);
    EXPECT_EQ(0, Native::addAlertButton("No alert"));
    Native::createAlert("One", "", "Cancel");
    // Ignored, because "One" still exists: the next button lands on "One" behind "Cancel" and so
    // gets index 1, and the host sees a single alert.
    Native::createAlert("Two", "", "Other");
    EXPECT_EQ(1, Native::addAlertButton("Added to one"));
    Native::showAlert(3);
    ASSERT_EQ(1u, HostAlerts::getInstance()->alerts().size());
    EXPECT_EQ("One", HostAlerts::getInstance()->alerts()[0].title);
    // Nobody clicks here; the automatic answer presses button 0, which the listener sees as 1.
    frame();
    ASSERT_EQ(1u, SvcNativeScript::calls().size());
    EXPECT_EQ(1, buttonIndexOf(SvcNativeScript::calls()[0].second));

    // Scripted answers come first, in order.
    HostAlerts::getInstance()->setAnswers({1});
    Native::createAlert("Three", "", "Cancel");
    Native::addAlertButton("OK");
    Native::showAlert(4);
    frame();
    ASSERT_EQ(2u, SvcNativeScript::calls().size());
    EXPECT_EQ(2, buttonIndexOf(SvcNativeScript::calls()[1].second));
}

TEST_F(SvcNativeTest, IndicatorShowsOnce)
{
    Native::showActivityIndicator();
    // A second show while the indicator is visible does not reach the host, so the count stays at
    // 1; after hiding, the next show counts again.
    Native::showActivityIndicator();
    EXPECT_TRUE(HostAlerts::getInstance()->indicatorShown());
    EXPECT_EQ(1, HostAlerts::getInstance()->indicatorShows());
    Native::hideActivityIndicator();
    EXPECT_FALSE(HostAlerts::getInstance()->indicatorShown());
    Native::showActivityIndicator();
    EXPECT_EQ(2, HostAlerts::getInstance()->indicatorShows());
}

TEST_F(SvcNativeTest, DeviceServices)
{
    std::string id = Native::getOpenUDID();
    ASSERT_EQ(40u, id.size());
    EXPECT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef"));
    // Made once per data folder: a new run reads it back.
    HostDevice::getInstance()->reset();
    EXPECT_EQ(id, Native::getOpenUDID());
    // Another data folder, another identifier.
    corvid::test::TempDir other;
    // All three steps are needed: the root moves, FileUtils is made anew under it, and the device
    // forgets the identifier it has already read.
    HostPaths::setDataRoot(other.path());
    FileUtils::destroyInstance();
    HostDevice::getInstance()->reset();
    EXPECT_NE(id, Native::getOpenUDID());

    EXPECT_EQ("Corvid", Native::getDeviceName());
    HostDevice::getInstance()->setName("Kim's phone");
    EXPECT_EQ("Kim's phone", Native::getDeviceName());
    Native::vibrate();
    Native::vibrate();
    EXPECT_EQ(2, HostDevice::getInstance()->vibrations());
    // A null address is dropped, so the list below holds one entry. The other, with its spaces and
    // semicolon, must arrive as one unchanged string.
    Native::openURL(nullptr);
    Native::openURL("https://example.com/a b;rm -rf /");
    EXPECT_EQ(std::vector<std::string>{"https://example.com/a b;rm -rf /"}, HostDevice::getInstance()->openedURLs());
    EXPECT_EQ("", Native::getInputText("t", "m", "default"));
}

// The loop sets the internet's status and reads it back three ways; the checks after it show which
// statuses are kept apart from it.
TEST_F(SvcNativeTest, ReachabilityFollowsTheScriptedStatus)
{
    struct Case {
        HostReachability::Status internet;
        bool available;
        int status;
    };
    for (Case c : {Case{HostReachability::NOT_REACHABLE, false, kCCNetworkStatusNotReachable},
                   Case{HostReachability::REACHABLE_VIA_WIFI, true, kCCNetworkStatusReachableViaWiFi},
                   Case{HostReachability::REACHABLE_VIA_WWAN, true, kCCNetworkStatusReachableViaWWAN}}) {
        HostReachability::getInstance()->setInternet(c.internet);
        EXPECT_EQ(c.available, Network::isInternetConnectionAvailable());
        EXPECT_EQ(c.status, Network::getInternetConnectionStatus());
        // A host without its own status has the internet's.
        EXPECT_EQ(c.available, Network::isHostNameReachable("example.com"));
    }
    HostReachability::getInstance()->setHost("down.example", HostReachability::NOT_REACHABLE);
    // The loop leaves the internet on WWAN; setting it reachable here means the false for
    // "down.example" comes from that host's own status.
    HostReachability::getInstance()->setInternet(HostReachability::REACHABLE_VIA_WIFI);
    EXPECT_FALSE(Network::isHostNameReachable("down.example"));
    EXPECT_FALSE(Network::isHostNameReachable(nullptr));
    // Local WiFi has a status of its own: it reads as unavailable although the internet is still
    // reachable via WiFi.
    HostReachability::getInstance()->setLocalWiFi(HostReachability::NOT_REACHABLE);
    EXPECT_FALSE(Network::isLocalWiFiAvailable());
}

} // namespace
