/*
 * Connects the SDK facade to the concrete ad managers. installAdManagers registers one stateless
 * factory object, and each request made through it is forwarded to the matching manager class.
 */
#include "sdk/QZAdManagerFactory.h"

#include "sdk/QZAdBannerView.h"
#include "sdk/QZAdInstlManager.h"
#include "sdk/QZAdVideoManager.h"
#include "sdk/QZSdk.h"

namespace qz {

namespace {

class ManagerFactory : public QZAdManagerFactory {
public:
    // Each call makes a separate banner view, whereas instlManagerWithDelegate below returns the
    // one shared manager, set up again for the new listener and controller.
    std::shared_ptr<QZAdBannerView> requestAdViewViewWithDelegate(std::weak_ptr<QZBannerDelegate> delegate,
                                                                  std::shared_ptr<QZViewController> controller) override
    {
        return QZAdBannerViewImpl::requestAdViewViewWithDelegate(std::move(delegate), std::move(controller));
    }
    std::shared_ptr<QZAdInstlManager> instlManagerWithDelegate(std::weak_ptr<QZAdInstlManagerDelegate> delegate,
                                                               std::shared_ptr<QZViewController> controller) override
    {
        return QZAdInstlManagerImpl::managerWithDelegate(std::move(delegate), std::move(controller));
    }
    std::shared_ptr<QZAdVideoManager> videoManagerWithDelegate(std::weak_ptr<QZAdVideoManagerDelegate> delegate,
                                                               std::shared_ptr<QZViewController> controller) override
    {
        return QZAdVideoManagerImpl::managerWithDelegate(std::move(delegate), std::move(controller));
    }
};

} // namespace

void installAdManagers()
{
    // The facade gets a plain pointer, so the factory must outlive this call; a function-level
    // static does. Repeated calls register the same object again.
    static ManagerFactory factory;
    QZSdk::setAdManagerFactory(&factory);
}

} // namespace qz
