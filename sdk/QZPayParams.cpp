/*
 * Turns purchase records into value maps, back again and into log text, and builds channel records
 * from the pay configuration. toValue and fromValue are a pair that must agree on the key names.
 * PayParams goes through initWithDic for each array element, which looks up the platform class by
 * the channel's name.
 */
#include "sdk/QZPayParams.h"

#include "sdk/QZPayApple.h"
#include "sdk/QZSettings.h"
#include "sdk/QZValueReader.h"

namespace qz {

namespace {

// A text member: a text as it is, a number as its shortest text.
std::string textAt(const cc::ValueMap* map, const char* key)
{
    const cc::Value* v = QZValueReader::member(map, key);
    if (!v)
        return "";
    if (QZValueReader::isText(*v))
        return v->asString();
    // A price given as the number 6 becomes "6", while the text "6.00" is returned above
    // unchanged.
    if (QZValueReader::isNumber(*v))
        return QZValueReader::describe(*v);
    return "";
}

// Hands a new platform to the caller, who has to delete it.
QZPayPlatformAdapter* makeApple()
{
    return new QZPayApple();
}

// Channel records keep a plain pointer to this constant, which stays valid because it lives as
// long as the program.
const QZPayPlatformClass kAppleClass { QZPayApple::kClassName, makeApple };

} // namespace

// A key changed here but not in fromValue would leave that field empty after the crossing.
cc::Value QZPayParams::toValue() const
{
    cc::ValueMap m;
    m["productId"] = cc::Value(productId);
    m["price"] = cc::Value(price);
    m["productName"] = cc::Value(productName);
    m["productDesc"] = cc::Value(productDesc);
    m["extension"] = cc::Value(extension);
    m["payId"] = cc::Value(payId);
    m["orderId"] = cc::Value(orderId);
    m["callBackUrl"] = cc::Value(callBackUrl);
    m["channelOrderId"] = cc::Value(channelOrderId);
    return cc::Value(std::move(m));
}

QZPayParams QZPayParams::fromValue(const cc::Value& value)
{
    QZPayParams p;
    const cc::ValueMap* m = QZValueReader::object(value);
    if (!m)
        return p;
    p.productId = QZValueReader::int32At(m, "productId");
    p.price = textAt(m, "price");
    p.productName = textAt(m, "productName");
    p.productDesc = textAt(m, "productDesc");
    p.extension = textAt(m, "extension");
    p.payId = textAt(m, "payId");
    p.orderId = textAt(m, "orderId");
    p.callBackUrl = textAt(m, "callBackUrl");
    p.channelOrderId = textAt(m, "channelOrderId");
    return p;
}

std::string QZPayParams::description() const
{
    std::string s = "{\n";
    auto line = [&s](const char* name, const std::string& value) { s += std::string("   ") + name + ":" + value + "\n"; };
    line("productId", std::to_string(productId));
    line("price", price);
    line("productName", productName);
    line("extension", extension);
    line("payId", payId);
    line("productDesc", productDesc);
    line("callBackUrl", callBackUrl);
    line("orderid", orderId);
    line("channelOrderId", channelOrderId);
    return s + "}";
}

const QZPayPlatformClass* QZPayChannelParam::platformClassForChannel(const std::string& channelName)
{
    // "XY", "AS" and "PP" name platform classes this system does not have.
    return channelName == "Apple" ? &kAppleClass : nullptr;
}

QZPayChannelParam QZPayChannelParam::initWithDic(const cc::Value& dic)
{
    QZPayChannelParam p;
    const cc::ValueMap* m = QZValueReader::object(dic);
    p.name = textAt(m, "name");
    p.appid = textAt(m, "appid");
    p.appkey = textAt(m, "appkey");
    // Needs the name read above: "Apple" gives kAppleClass, "PP" gives null.
    p.curreClass = platformClassForChannel(p.name);
    return p;
}

// Gives one record per element, in order. A channel without a platform class stays in the list, so
// check curreClass for null before calling its make. A value that is not an array gives an empty
// list.
std::vector<QZPayChannelParam> QZPayChannelParam::PayParams(const cc::Value& array)
{
    std::vector<QZPayChannelParam> out;
    if (const cc::ValueVector* a = QZValueReader::array(array)) {
        for (const cc::Value& v : *a)
            out.push_back(initWithDic(v));
    }
    return out;
}

std::string QZPayChannelParam::description() const
{
    return "name:" + name + "  appid:" + appid + " appkey:" + QZSettings::mask(appkey)
        + " curreClass:" + (curreClass ? curreClass->name : "(null)");
}

} // namespace qz
