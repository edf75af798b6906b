#pragma once
// The payment side of the SDK. At SDK start (payment on) it asks the SDK
// server for the application's pay configuration, caches it in two property
// lists ("PayParam.plist", "ProductIds.plist" in the Caches folder), makes
// the platform the channel names and starts it. For each purchase it asks
// the server for an order number and the store product to buy, completes
// the record and hands it to the platform, whose results reach the listener.
//
// Both server requests block the calling (main) thread: 10 seconds for the
// configuration, 15 for an order. Main thread only.

#include "sdk/QZPayParams.h"
#include "sdk/QZPayPlatformAdapter.h"
#include "sdk/QZPayService.h"

#include <memory>
#include <string>
#include <vector>

namespace qz {

// Installs the payment singleton as the facade's payment side.
void installPayService();

class QZPay : public QZPayService {
public:
    static constexpr const char* kInitPath = "/qz/online/app/init";
    static constexpr const char* kPayPath = "/qz/online/app/pay";
    static constexpr const char* kContentType = "text/html";
    static constexpr double kInitTimeout = 10;
    static constexpr double kOrderTimeout = 15;
    static constexpr const char* kNoOrderId = "00000000";

    static QZPay* sharedPay();
    QZPay(const QZPay&) = delete;
    QZPay& operator=(const QZPay&) = delete;

    // ---- start ----
    // setAppId:delegate:payType: (the facade's start).
    void setAppId(const std::string& appid, std::weak_ptr<QZSDKDelegate> delegate, int32_t payType) override;
    // setDelegate:payType: the platform gets no application id.
    void setDelegateAndPayType(std::weak_ptr<QZSDKDelegate> delegate, int32_t payType);
    // setPayType:delegate: the platform gets the stored application id.
    void setPayType(int32_t payType, std::weak_ptr<QZSDKDelegate> delegate);
    // The pay-configuration request and its caches.
    void getPayconfig(int32_t payType);

    // ---- purchases ----
    // The order request: orderId and pId become the reply's (both empty when
    // no reply came).
    void getOrderId();
    void payWithProduct(const QZPayParams& product);
    void payWithProduct(const cc::Value& product) override { payWithProduct(QZPayParams::fromValue(product)); }
    // Reaches the platform only with pay type 200; a map argument is the
    // restore's extra values (anything else gives none).
    void restoreCompleted(const cc::Value& argument) override;
    void login() override;
    void QZSetDebugModel(bool on);

    // ---- listener ----
    void setDelegate(std::weak_ptr<QZSDKDelegate> delegate) override;
    void paySuccessWithProduct(const cc::Value& product);
    void payFailedWithProduct(const cc::Value& product);
    void PayInitDidFinished(const std::vector<std::string>& ids);
    void PayInitDidFailed(const QZError& error);

    // ---- caches ----
    // The channel record, read from "PayParam.plist" on first use, then kept.
    const QZPayChannelParam& param();
    // Writes { key: value } to the path when the value is present; for the
    // key "adConfig" a value whose "iosad"."resultCode" is -1 is refused.
    // True when the file was written.
    bool savaConfigWithResustl(const cc::Value& value, const std::string& path, const std::string& key);
    static std::string payParamPath();
    static std::string productIdsPath();

    // ---- request bodies and replies (pure; the fuzz target's entry) ----
    static std::string payConfigBody(const std::string& appid, const std::string& channelId);
    static std::string orderBody(const std::string& appid, const std::string& channelId, int32_t productId,
                                 const std::string& callBackUrl);
    struct PayConfigReply {
        cc::ValueMap channel;             // "appid", "appkey" of "payInfo" (texts)
        bool codeOk = false;              // "result"."code" is 0
        std::vector<std::string> productIds;
    };
    // False when the text is not JSON.
    static bool readPayConfigReply(const std::string& body, PayConfigReply* out);
    struct OrderReply {
        std::string payCode;
        std::string orderId;
        bool ok = false; // "resultCode" is 0
    };
    static bool readOrderReply(const std::string& body, OrderReply* out);

    // ---- state ----
    std::string qzChannelId() const override { return _qzChannelId; }
    const std::string& orderId() const { return _orderId; }
    const std::string& pId() const { return _pId; }
    int32_t payType() const { return _payType; }
    const std::string& appid() const { return _appid; }
    const QZPayParams& product() const { return _product; }
    QZPayPlatformAdapter* currePlatform() const { return _currePlatform.get(); }

    // Tests: forgets the platform, the channel record and every field.
    void reset();

private:
    QZPay() = default;
    void makePlatform(bool giveAppId);

    std::unique_ptr<QZPayPlatformAdapter> _currePlatform;
    std::weak_ptr<QZSDKDelegate> _delegate;
    bool _paramRead = false;
    QZPayChannelParam _param;
    std::string _qzChannelId;
    std::string _orderId;
    std::string _productId;
    std::string _pId;
    int32_t _payType = 0;
    QZPayParams _product;
    std::string _appid;
    std::string _callBackUrl;
};

} // namespace qz
