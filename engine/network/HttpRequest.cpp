/*
 * Copies the body bytes and holds one counted reference on the callback target.
 */
#include "network/HttpRequest.h"

namespace cc {
namespace network {

HttpRequest::~HttpRequest()
{
    if (_target)
        _target->release();
}

void HttpRequest::setRequestData(const char* buffer, size_t len)
{
    if (buffer && len > 0)
        _requestData.assign(buffer, buffer + len);
    else
        _requestData.clear();
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    // Retain comes before release, so setting the same target again cannot free it.
    if (target)
        target->retain();
    if (_target)
        _target->release();
    _target = target;
    _selector = selector;
}

} // namespace network
} // namespace cc
