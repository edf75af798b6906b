#pragma once
// Seam to the payment side (filled by the payment round): what the facade
// asks of the payment singleton. Until one is installed with
// QZSdk::setPayService, payment calls log a line and do nothing, and the
// channel id is the default "200".

#include "sdk/QZSDKDelegate.h"

#include "base/Value.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qz {

class QZPayService {
public:
    virtual ~QZPayService() = default;
    // The payment side's listener; the facade passes its own.
    virtual void setDelegate(std::weak_ptr<QZSDKDelegate> delegate) = 0;
    virtual void setAppId(const std::string& appid, std::weak_ptr<QZSDKDelegate> delegate, int32_t payType) = 0;
    // "" when the channel is not known yet.
    virtual std::string qzChannelId() const = 0;
    virtual void payWithProduct(const cc::Value& product) = 0;
    virtual void restoreCompleted(const cc::Value& argument) = 0;
    virtual void login() = 0;
};

} // namespace qz
