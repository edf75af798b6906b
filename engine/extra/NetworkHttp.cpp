// The shortcut that makes and starts a script HTTP request.
#include "extra/HTTPRequest.h"
#include "extra/Network.h"

namespace cc {
namespace extra {

HTTPRequest* Network::createHTTPRequest(int listener, const char* url, int method)
{
    HTTPRequest* request = HTTPRequest::createWithUrl(listener, url ? url : "", method);
    if (request)
        request->start();
    return request;
}

} // namespace extra
} // namespace cc
