#pragma once
// The payment records: the purchase record the application hands to
// payWithProduct (it crosses the payment seam as a value map with the field
// names as keys) and the channel record of the pay configuration.

#include "base/Value.h"

#include <cstdint>
#include <string>

namespace qz {

class QZPay;
class QZPayPlatformAdapter;
struct QZSDKDelegate;

struct QZPayParams {
    int32_t productId = 0; // the application's product number
    std::string price;
    std::string productName;
    std::string productDesc;
    std::string extension;
    std::string payId; // the store product identifier to buy
    std::string orderId;
    std::string callBackUrl;
    std::string channelOrderId;

    // The record as a map keyed by field name.
    cc::Value toValue() const;
    // A record from such a map: productId by the SDK's integer rule, texts
    // as texts (a number as its shortest text); anything missing or of
    // another kind stays empty. A value that is not a map gives an empty
    // record.
    static QZPayParams fromValue(const cc::Value& value);
    // "{\n   productId:1\n   price:...\n}" in the fixed order.
    std::string description() const;
};

// A platform class as the channel record names it: the name and how to make
// one. Only the store platform exists on this host.
struct QZPayPlatformClass {
    const char* name;
    QZPayPlatformAdapter* (*make)();
};

struct QZPayChannelParam {
    std::string name;
    std::string appid;
    std::string appkey;
    const QZPayPlatformClass* curreClass = nullptr;

    // Fills name, appid and appkey from the map (texts only) and looks the
    // platform class up by the channel name.
    static QZPayChannelParam initWithDic(const cc::Value& dic);
    static std::vector<QZPayChannelParam> PayParams(const cc::Value& array);
    // The platform class of a channel name ("Apple" -> QZPayApple); null for
    // the channels whose platform this system lacks and for any other name.
    static const QZPayPlatformClass* platformClassForChannel(const std::string& channelName);
    // "name:%@  appid:%@ appkey:%@ curreClass:%@" (the key is masked).
    std::string description() const;
};

} // namespace qz
