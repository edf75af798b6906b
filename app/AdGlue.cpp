#include "app/AdGlue.h"

#include "app/IOSiAP_Bridge.h"

#include "base/Log.h"
#include "sdk/QZSdk.h"

namespace cc {

namespace {

// Both live for the whole process (never destroyed at exit).
std::shared_ptr<QZCViewController>& holderSlot()
{
    static auto* holder = new std::shared_ptr<QZCViewController>();
    return *holder;
}

std::shared_ptr<qz::QZViewController>& rootSlot()
{
    static auto* root = new std::shared_ptr<qz::QZViewController>();
    return *root;
}

} // namespace

std::shared_ptr<QZCViewController> QZCViewController::create(bool askForVideo)
{
    std::shared_ptr<QZCViewController> holder(new QZCViewController());
    holder->initWithNibName(askForVideo);
    return holder;
}

void QZCViewController::initWithNibName(bool askForVideo)
{
    // The holder is held by the facade's managers without being owned by
    // them: its listener lives as long as the holder.
    std::weak_ptr<QZCViewController> self = shared_from_this();
    _listener = std::make_shared<qz::QZSDKDelegate>();
    _listener->videoDidLoadAd = [self] {
        log("广告加载好了");
        if (auto h = self.lock())
            h->_loadPending = false;
    };
    _listener->videoFailToLoadAd = [self](const qz::QZError&) {
        log("广告加载失败");
        if (auto h = self.lock())
            h->_loadPending = false;
    };
    _listener->videoRewardCompleted = [] {
        log("获得奖励");
        RBridge().paymentQueue(true);
    };
    if (!instr && askForVideo) {
        log("广告加载初始化");
        instr = qz::QZSdk::sharedSdk()->requestAdWithAdType(3, _listener, shared_from_this());
        startLoad();
    }
}

QZCViewController::~QZCViewController()
{
    qz::QZSdk::sharedSdk()->stopVideoDelegate();
}

void QZCViewController::startLoad()
{
    _loadPending = instr && instr->loadAdVideo();
}

void QZCViewController::show()
{
    if (instr && instr->videoIsReady()) {
        log("广告已准备好");
        instr->showAdVideo();
        return;
    }
    log("广告未准备好");
    showStoreAlert("提示", "广告还没有准备好呢，等一下下啦~^_^");
    if (view())
        view()->removeFromSuperview();
    // A video that failed (three times over) is asked for again here; a
    // load on its way is left alone.
    if (!_loadPending)
        startLoad();
}

void RBridge::paymentQueue(bool flag)
{
    callLuaGlobal("AdvertResultLua", flag, nullptr);
}

void createRewardVideoController(bool askForVideo)
{
    if (!holderSlot())
        holderSlot() = QZCViewController::create(askForVideo);
}

QZCViewController* rewardVideoController()
{
    return holderSlot().get();
}

qz::QZViewController* appRootViewController()
{
    if (!rootSlot()) {
        rootSlot() = std::make_shared<qz::QZViewController>();
        rootSlot()->view()->setFrame(qz::QZView::mainScreenBounds());
    }
    return rootSlot().get();
}

void showRewardVideoAd(int n)
{
    if (n == 0) {
        log("ShowAds: rewarded video");
        QZCViewController* holder = rewardVideoController();
        if (!holder)
            return;
        // Added again, it comes to the front.
        appRootViewController()->view()->addSubview(holder->view());
        holder->show();
    } else if (n == 2) {
        log("ShowAds: 2");
    }
}

void resetRewardVideoController()
{
    if (auto holder = holderSlot()) {
        if (holder->view())
            holder->view()->removeFromSuperview();
    }
    holderSlot().reset();
    rootSlot().reset();
}

} // namespace cc
