#pragma once
// The base of the payment platforms. The payment singleton makes one from
// the channel record's platform class at start, gives it the channel record,
// itself and the listener, and forwards purchases, restores, log-in and the
// debug switch to it. The listener is held without owning it.

#include "sdk/QZPayParams.h"
#include "sdk/QZSDKDelegate.h"

#include "base/Value.h"

#include <memory>
#include <string>

namespace qz {

class QZPayPlatformAdapter {
public:
    virtual ~QZPayPlatformAdapter() = default;

    void initWithPayParam(const QZPayChannelParam& param, QZPay* qzpay, std::weak_ptr<QZSDKDelegate> delegate);

    // Abstract: a platform that does not override them logs that the
    // operation is not recognized and does nothing.
    virtual void initial();
    virtual void payWithProduct(const QZPayParams& product);
    virtual void restoreCompleted(const cc::ValueMap& extra);
    virtual void Login() {}
    virtual void setDebugModel(bool) {}

    const QZPayChannelParam& param() const { return _param; }
    QZPay* qzpay() const { return _qzpay; }
    void setDelegate(std::weak_ptr<QZSDKDelegate> delegate) { _delegate = std::move(delegate); }
    std::shared_ptr<QZSDKDelegate> delegate() const { return _delegate.lock(); }
    std::string appid;

protected:
    QZPayChannelParam _param;
    QZPay* _qzpay = nullptr;
    std::weak_ptr<QZSDKDelegate> _delegate;
};

} // namespace qz
