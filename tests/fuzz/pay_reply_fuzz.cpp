// The payment side's server replies: the pay configuration ("payInfo",
// "result", "payCode") and the order ("result", "resultCode"), and the
// purchase and channel records read from any JSON value. The first byte
// picks the reader.

#include "FuzzSupport.h"

#include "sdk/QZPay.h"
#include "sdk/QZPayParams.h"
#include "sdk/QZValueReader.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        qz::QZPay::PayConfigReply reply;
        if (qz::QZPay::readPayConfigReply(body, &reply)) {
            for (const std::string& id : reply.productIds)
                (void)id.size();
            (void)qz::QZPayChannelParam::initWithDic(cc::Value(reply.channel)).description();
        }
        break;
    }
    case 1: {
        qz::QZPay::OrderReply reply;
        if (qz::QZPay::readOrderReply(body, &reply))
            (void)qz::QZPay::orderBody("1", "200", 7, reply.orderId + reply.payCode);
        break;
    }
    default: {
        cc::Value v;
        if (qz::QZValueReader::parseJson(body, true, &v)) {
            (void)qz::QZPayParams::fromValue(v).description();
            (void)qz::QZPayChannelParam::PayParams(v).size();
        }
        break;
    }
    }
    return 0;
}
