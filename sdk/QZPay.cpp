/*
 * Drives a purchase from server request to store platform. A start call fetches the channel's
 * configuration and writes it to disk, then makePlatform builds the platform from the record
 * param() reads back; payWithProduct later fetches an order, merges it into the purchase record
 * and passes that on. The requests block, so a step finds the earlier one's result in the fields
 * or files. A missing reply is logged and does not stop the sequence: the platform then works from
 * the earlier cache or the caller's own record. Results go to a listener held only weakly.
 */
#include "sdk/QZPay.h"

#include "sdk/QZConfigStore.h"
#include "sdk/QZHttpTransfer.h"
#include "sdk/QZSdk.h"
#include "sdk/QZSettings.h"
#include "sdk/QZValueReader.h"

#include "base/Log.h"
#include "platform/HostPaths.h"

#include <cstdio>
#include <utility>

namespace qz {

namespace {

void appendJsonText(std::string& out, const std::string& text)
{
    out += '"';
    // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as
    // negative chars they would meet the c < 0x20 test and be escaped.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof(buf), "\\u%04x", c);
                out += buf;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

// A pretty-printed JSON object of texts, members in the given order (two
// blanks of indent, " : " between name and value).
std::string prettyObject(const std::vector<std::pair<const char*, std::string>>& members)
{
    std::string out = "{\n";
    for (size_t i = 0; i < members.size(); ++i) {
        out += "  ";
        appendJsonText(out, members[i].first);
        out += " : ";
        appendJsonText(out, members[i].second);
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    return out + "}";
}

// A member read as text: a text as it is, a number as its shortest text.
bool textMember(const cc::ValueMap* map, const char* key, std::string* out)
{
    // *out is written only when the member is a text or a number, so the caller's earlier or empty
    // value survives a false return.
    const cc::Value* v = QZValueReader::member(map, key);
    if (!v)
        return false;
    if (QZValueReader::isText(*v)) {
        *out = v->asString();
        return true;
    }
    if (QZValueReader::isNumber(*v)) {
        *out = QZValueReader::describe(*v);
        return true;
    }
    return false;
}

std::string cachePath(const char* name)
{
    std::string dir = cc::HostPaths::cachesDirectory();
    // The names passed in begin with a slash, so a trailing one is dropped: "/c/" and
    // "/PayParam.plist" give "/c/PayParam.plist".
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir + name;
}

} // namespace

void installPayService()
{
    QZSdk::setPayService(QZPay::sharedPay());
}

QZPay* QZPay::sharedPay()
{
    // Never deleted, so no destructor runs at process exit, when other singletons the platform
    // uses may be gone.
    static QZPay* instance = new QZPay();
    return instance;
}

// ---------------------------------------------------------------- start

void QZPay::setAppId(const std::string& appid, std::weak_ptr<QZSDKDelegate> delegate, int32_t payType)
{
    // The id and the listener are stored before the request: its body carries the id, and a reply
    // that cannot be parsed is reported to the listener at once. makePlatform comes last because
    // it needs the channel file the request writes.
    _appid = appid;
    _delegate = std::move(delegate);
    _payType = payType;
    getPayconfig(payType);
    makePlatform(true);
}

void QZPay::setDelegateAndPayType(std::weak_ptr<QZSDKDelegate> delegate, int32_t payType)
{
    _payType = payType;
    getPayconfig(payType);
    _delegate = std::move(delegate);
    makePlatform(false);
}

void QZPay::setPayType(int32_t payType, std::weak_ptr<QZSDKDelegate> delegate)
{
    _payType = payType;
    _delegate = std::move(delegate);
    getPayconfig(payType);
    makePlatform(true);
}

void QZPay::makePlatform(bool giveAppId)
{
    const QZPayChannelParam& channel = param();
    if (!channel.curreClass) {
        _currePlatform.reset();
        cc::log("== pay channel \"%s\" has no platform", channel.name.c_str());
        return;
    }
    // make() runs before reset() destroys the old platform, so both exist for a moment; this
    // object owns the new one.
    _currePlatform.reset(channel.curreClass->make());
    _currePlatform->initWithPayParam(channel, this, _delegate);
    if (giveAppId)
        _currePlatform->appid = _appid;
    // Called once the channel, the listener and the id are in place, because a platform can
    // already report to the listener from here.
    _currePlatform->initial();
}

std::string QZPay::payConfigBody(const std::string& appid, const std::string& channelId)
{
    return prettyObject({ { "qzAppId", appid }, { "qzChannelId", channelId }, { "payType", "141" }, { "isPayCode", "1" } });
}

std::string QZPay::orderBody(const std::string& appid, const std::string& channelId, int32_t productId,
                             const std::string& callBackUrl)
{
    return prettyObject({ { "qzAppId", appid },
                          { "qzChannelId", channelId },
                          { "payType", "141" },
                          { "productId", std::to_string(productId) },
                          { "callBackUrl", callBackUrl } });
}

bool QZPay::readPayConfigReply(const std::string& body, PayConfigReply* out)
{
    *out = PayConfigReply();
    cc::Value root;
    if (!QZValueReader::parseJson(body, true, &root))
        return false;
    const cc::ValueMap* top = QZValueReader::object(root);
    // The channel keeps the server's id and key; other members of
    // "payInfo" have no place in the channel record.
    const cc::ValueMap* info = QZValueReader::objectAt(top, "payInfo");
    std::string text;
    // The key is kept only together with an id; a reply with "appkey" alone leaves the channel map
    // empty.
    if (textMember(info, "appid", &text)) {
        out->channel["appid"] = cc::Value(text);
        if (textMember(info, "appkey", &text))
            out->channel["appkey"] = cc::Value(text);
    }
    const cc::ValueMap* result = QZValueReader::objectAt(top, "result");
    const cc::Value* code = QZValueReader::member(result, "code");
    // A missing code counts as failure here, while readOrderReply takes a missing "resultCode" as
    // success.
    out->codeOk = code && QZValueReader::toInt32(*code) == 0;
    if (const cc::ValueVector* codes = QZValueReader::arrayAt(top, "payCode")) {
        for (const cc::Value& e : *codes) {
            if (textMember(QZValueReader::object(e), "payCode", &text))
                out->productIds.push_back(text);
        }
    }
    return true;
}

bool QZPay::readOrderReply(const std::string& body, OrderReply* out)
{
    *out = OrderReply();
    cc::Value root;
    if (!QZValueReader::parseJson(body, true, &root))
        return false;
    const cc::ValueMap* top = QZValueReader::object(root);
    const cc::ValueMap* result = QZValueReader::objectAt(top, "result");
    textMember(result, "payCode", &out->payCode);
    textMember(result, "orderId", &out->orderId);
    const cc::Value* code = QZValueReader::member(top, "resultCode");
    out->ok = !code || QZValueReader::toInt32(*code) == 0;
    return true;
}

void QZPay::getPayconfig(int32_t payType)
{
    std::string channelName;
    switch (payType) {
    case 200:
        _qzChannelId = "200";
        channelName = "Apple";
        break;
    case 201:
        _qzChannelId = "201";
        channelName = "XY";
        break;
    case 202:
        _qzChannelId = "202";
        channelName = "AS";
        break;
    case 203:
        _qzChannelId = "203";
        channelName = "PP";
        break;
    // An unknown pay type keeps the channel id of the last call and gives the channel an empty
    // name.
    default:
        break;
    }

    const std::string server = QZSettings::server();
    // Returning here, or below without a reply, leaves both cache files as they were, so a
    // platform can still start from an earlier configuration.
    if (server.empty()) {
        cc::log("== pay config: no SDK server set");
        return;
    }
    QZHttpResult reply = QZHttpTransfer::post(server + kInitPath, kContentType, payConfigBody(_appid, _qzChannelId),
                                              kInitTimeout, QZSettings::replyLimit());
    if (!reply.hasData) {
        cc::log("== pay config: no reply (%s)", reply.error.c_str());
        return;
    }
    PayConfigReply config;
    if (!readPayConfigReply(reply.body, &config)) {
        cc::log("== init pay error ");
        PayInitDidFailed(QZError { "== get init config fail", -1 });
        return;
    }
    // The name comes from the pay type, not from the reply, and is written even when "payInfo"
    // held no id.
    config.channel["name"] = cc::Value(channelName);
    savaConfigWithResustl(cc::Value(config.channel), payParamPath(), "PayParam");
    // A refused configuration leaves the earlier product list on disk; an accepted one replaces
    // it, even with an empty list.
    if (config.codeOk) {
        cc::ValueVector ids;
        for (const std::string& id : config.productIds)
            ids.push_back(cc::Value(id));
        savaConfigWithResustl(cc::Value(std::move(ids)), productIdsPath(), "ProductIds");
    }
}

// ---------------------------------------------------------------- purchases

void QZPay::getOrderId()
{
    // Usually an order without a reply keeps the previous order's values, so
    // the purchase would carry the previous product and order; each order
    // starts without them here, and the record keeps its own.
    _orderId.clear();
    _pId.clear();
    const std::string server = QZSettings::server();
    if (server.empty()) {
        cc::log("== get orderId: no SDK server set");
        return;
    }
    int32_t productId = (int32_t)QZValueReader::textToInt64(_productId);
    QZHttpResult reply = QZHttpTransfer::post(server + kPayPath, kContentType, orderBody(_appid, _qzChannelId, productId, _callBackUrl),
                                              kOrderTimeout, QZSettings::replyLimit());
    if (!reply.hasData) {
        cc::log("== get orderId: no reply (%s)", reply.error.c_str());
        return;
    }
    OrderReply order;
    if (!readOrderReply(reply.body, &order)) {
        cc::log("== get orderId error ");
        return;
    }
    _pId = order.payCode;
    std::string number;
    // A refused order still gets a non-empty number, the eight zeros, so the purchase goes on with
    // that in place of the record's own; the reply's product code, if it has one, is used as well.
    if (!order.ok) {
        cc::log("== get orderId error ");
        number = kNoOrderId;
    } else {
        number = order.orderId;
    }
    cc::log("%s", _pId.c_str());
    _orderId = number;
    cc::log("==  orderId:%s", _orderId.c_str());
}

void QZPay::payWithProduct(const QZPayParams& product)
{
    _product = product;
    cc::log("== start pay...");
    _productId = std::to_string(product.productId);
    _callBackUrl = product.callBackUrl;
    getOrderId();
    // Only values the order supplied replace the record's own: with payId "a" and a reply of "b"
    // the platform is asked for "b", and with no reply for "a".
    if (!_pId.empty())
        _product.payId = _pId;
    if (!_orderId.empty())
        _product.orderId = _orderId;
    if (_currePlatform)
        _currePlatform->payWithProduct(_product);
    else
        cc::log("== pay: no platform");
}

void QZPay::restoreCompleted(const cc::Value& argument)
{
    if (_payType != 200 || !_currePlatform)
        return;
    const cc::ValueMap* extra = QZValueReader::object(argument);
    _currePlatform->restoreCompleted(extra ? *extra : cc::ValueMap());
}

void QZPay::login()
{
    if (_currePlatform)
        _currePlatform->Login();
}

void QZPay::QZSetDebugModel(bool on)
{
    if (_currePlatform)
        _currePlatform->setDebugModel(on);
}

// ---------------------------------------------------------------- listener

void QZPay::setDelegate(std::weak_ptr<QZSDKDelegate> delegate)
{
    // The platform got its own reference to the listener in makePlatform, so both have to be
    // replaced together.
    _delegate = delegate;
    if (_currePlatform)
        _currePlatform->setDelegate(std::move(delegate));
}

void QZPay::paySuccessWithProduct(const cc::Value& product)
{
    // lock() holds the listener alive for the length of the call, even if its handler drops the
    // last other reference; with the listener gone or the handler unset the result is dropped. The
    // three methods below work the same way.
    if (auto d = _delegate.lock(); d && d->paySuccessWithProduct)
        d->paySuccessWithProduct(product);
}

void QZPay::payFailedWithProduct(const cc::Value& product)
{
    if (auto d = _delegate.lock(); d && d->payFailedWithProduct)
        d->payFailedWithProduct(product);
}

void QZPay::PayInitDidFinished(const std::vector<std::string>& ids)
{
    if (auto d = _delegate.lock(); d && d->PayInitDidFinished)
        d->PayInitDidFinished(ids);
}

void QZPay::PayInitDidFailed(const QZError& error)
{
    if (auto d = _delegate.lock(); d && d->PayInitDidFailed)
        d->PayInitDidFailed(error);
}

// ---------------------------------------------------------------- caches

std::string QZPay::payParamPath()
{
    return cachePath("/PayParam.plist");
}

std::string QZPay::productIdsPath()
{
    return cachePath("/ProductIds.plist");
}

const QZPayChannelParam& QZPay::param()
{
    if (!_paramRead) {
        // Set before the read, so a missing or unreadable file is not tried again and the default
        // record stays. The first call has to come after getPayconfig has written the file; later
        // calls return the kept record until reset().
        _paramRead = true;
        cc::Value stored;
        if (QZConfigStore::readDictionary(payParamPath(), &stored)) {
            if (const cc::Value* v = QZValueReader::member(QZValueReader::object(stored), "PayParam"))
                _param = QZPayChannelParam::initWithDic(*v);
        }
    }
    return _param;
}

bool QZPay::savaConfigWithResustl(const cc::Value& value, const std::string& path, const std::string& key)
{
    if (value.isNull())
        return false;
    if (key == "adConfig") {
        const cc::ValueMap* iosad = QZValueReader::objectAt(QZValueReader::object(value), "iosad");
        const cc::Value* code = QZValueReader::member(iosad, "resultCode");
        // Only a present code of -1 refuses the value; without "iosad" or its code it is written.
        if (code && QZValueReader::toInt32(*code) == -1) {
            cc::log("get config error code= %s", QZValueReader::describe(*code).c_str());
            return false;
        }
    }
    return QZConfigStore::writeDictionary(path, key, value);
}

void QZPay::reset()
{
    _currePlatform.reset();
    _delegate.reset();
    // Only memory is cleared: the two property lists stay on disk, and with this flag down the
    // next param() reads the channel again.
    _paramRead = false;
    _param = QZPayChannelParam();
    _qzChannelId.clear();
    _orderId.clear();
    _productId.clear();
    _pId.clear();
    _payType = 0;
    _product = QZPayParams();
    _appid.clear();
    _callBackUrl.clear();
}

} // namespace qz
