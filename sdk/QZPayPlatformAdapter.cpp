/*
 * Keeps the channel record, payment object and listener for a platform and supplies default
 * operations: two only log, while a restore returns silently, so nobody hears that it was not
 * handled.
 */
#include "sdk/QZPayPlatformAdapter.h"

#include "base/Log.h"

namespace qz {

void QZPayPlatformAdapter::initWithPayParam(const QZPayChannelParam& param, QZPay* qzpay, std::weak_ptr<QZSDKDelegate> delegate)
{
    _param = param;
    _qzpay = qzpay;
    _delegate = std::move(delegate);
}

void QZPayPlatformAdapter::initial()
{
    cc::log("== QZPayPlatformAdapter: initial is not recognized");
}

void QZPayPlatformAdapter::payWithProduct(const QZPayParams&)
{
    cc::log("== QZPayPlatformAdapter: payWithProduct: is not recognized");
}

void QZPayPlatformAdapter::restoreCompleted(const cc::ValueMap&)
{
}

} // namespace qz
