// The scripts' HTTP request object storing a server's reply: any header
// bytes and body under any outcome. Byte 0 picks the outcome (success
// flag and response code), bytes 1-2 the header block's length (cut to
// what is present); the header block and then the body follow. The stored
// headers, status text and body must come from those bytes alone.

#include "lua/bindings/network/LuaXMLHttpRequest.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    corvid::fuzz::quietLog();
    if (size < 3)
        return 0;
    static const long kCodes[] = {200, 201, 204, 301, 404, 500, 0, -1};
    const long code = kCodes[data[0] & 7];
    const bool succeed = (data[0] & 8) != 0;
    size_t headerLength = size_t(data[1]) | size_t(data[2]) << 8;
    const uint8_t* rest = data + 3;
    const size_t restSize = size - 3;
    if (headerLength > restSize)
        headerLength = restSize;
    std::vector<char> header(rest, rest + headerLength);
    std::vector<char> body(rest + headerLength, rest + restSize);

    cc::LuaMinXmlHttpRequest x;
    x.open("GET", "http://127.0.0.1/", true);
    auto* request = new cc::network::HttpRequest();
    auto* response = new cc::network::HttpResponse(request);
    response->setSucceed(succeed);
    response->setResponseCode(code);
    response->setResponseHeader(header);
    response->setResponseData(body);
    x.storeResponse(response);
    response->release();
    request->release();

    // Every stored name and value lies within the header bytes.
    const std::string all = x.getAllResponseHeaders();
    size_t stored = 0;
    for (const auto& h : x.getResponseHeaders()) {
        const std::string* value = x.findResponseHeader(h.first);
        if (!value || *value != h.second)
            std::abort();
        stored += h.first.size() + h.second.size();
    }
    if (stored > header.size() || x.getStatusText().size() > header.size() + 1)
        std::abort();
    if (all.size() != stored + 3 * x.getResponseHeaders().size())
        std::abort();
    // A body only for a succeeded 200.
    const bool done = succeed && code == 200;
    if ((x.getReadyState() == cc::LuaMinXmlHttpRequest::DONE) != done)
        std::abort();
    if (done ? x.getBody() != std::string(body.begin(), body.end()) : !x.getBody().empty())
        std::abort();
    return 0;
}
