#pragma once
// The application's rewarded-video glue. One QZCViewController, made at
// launch, asks the SDK facade for a rewarded video, becomes the facade's
// listener and starts loading; `ShowAds(0)` shows the video when it is
// ready, or tells the player to wait (and starts a load when none is
// pending, so that a video that failed to load is asked for again). Each
// reward the SDK reports becomes one protected call AdvertResultLua(true).
// Main thread only.

#include "sdk/QZSDKDelegate.h"
#include "sdk/QZView.h"

#include <memory>

namespace qz {
class QZSdk;
}

namespace cc {

class QZCViewController : public qz::QZViewController, public std::enable_shared_from_this<QZCViewController> {
public:
    // Allocation and the plain initialiser: asks the facade for a rewarded
    // video (kind 3) with this holder as listener and view controller, then
    // loads it. Without `askForVideo` (the SDK is off) it asks for nothing
    // and logs nothing: no video is ever ready.
    static std::shared_ptr<QZCViewController> create(bool askForVideo = true);
    // Tells the facade to drop its video manager.
    ~QZCViewController() override;

    // Shows the video when it is ready; otherwise the alert, the view taken
    // away, and a load when none is pending.
    void show();

    // Portrait only (mask 2), no autorotation.
    static unsigned supportedInterfaceOrientations() { return 2; }
    static bool shouldAutorotate() { return false; }

    qz::QZSdk* instr = nullptr;
    // The messages the holder answers (load, load failure, reward).
    const std::shared_ptr<qz::QZSDKDelegate>& listener() const { return _listener; }
    bool loadPending() const { return _loadPending; }

private:
    QZCViewController() = default;
    void initWithNibName(bool askForVideo);
    void startLoad();

    std::shared_ptr<qz::QZSDKDelegate> _listener;
    bool _loadPending = false;
};

// Calls AdvertResultLua(flag) in a protected call.
class RBridge {
public:
    void paymentQueue(bool flag);
};

// The holder, made once (later calls keep it); see QZCViewController::create.
void createRewardVideoController(bool askForVideo = true);
QZCViewController* rewardVideoController();
// The body of ShowAds: 0 shows the rewarded video, 2 only logs, others
// nothing.
void showRewardVideoAd(int n);
// The application's root view controller as the SDK's views see it.
qz::QZViewController* appRootViewController();

// Tests: the process ends (the holder goes, the root view is emptied).
void resetRewardVideoController();

} // namespace cc
