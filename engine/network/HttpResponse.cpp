/*
 * A null request is accepted: construction and destruction then skip the paired retain and
 * release.
 */
#include "network/HttpResponse.h"

namespace cc {
namespace network {

HttpResponse::HttpResponse(HttpRequest* request)
    : _request(request)
{
    if (_request)
        _request->retain();
}

HttpResponse::~HttpResponse()
{
    if (_request)
        _request->release();
}

} // namespace network
} // namespace cc
