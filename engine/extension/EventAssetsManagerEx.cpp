/*
 * Stores the arguments unchanged and hands eventName to the EventCustom base. That name has to be
 * the one the listeners registered under, or the event does not reach them.
 */
#include "extension/EventAssetsManagerEx.h"

namespace cc {
namespace extension {

EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager,
                                           const EventCode& code, float percent, float percentByFile,
                                           const std::string& assetId, const std::string& message,
                                           int curle_code, int curlm_code)
    : EventCustom(eventName)
    , _code(code)
    , _manager(manager)
    , _message(message)
    , _assetId(assetId)
    , _curle_code(curle_code)
    , _curlm_code(curlm_code)
    , _percent(percent)
    , _percentByFile(percentByFile)
{
}

} // namespace extension
} // namespace cc
