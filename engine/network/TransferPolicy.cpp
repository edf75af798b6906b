/*
 * Puts the shared transfer rules on a libcurl easy handle and checks header text. A mutex guards
 * the default CA path, which is read on each apply that brings no path of its own, so a changed
 * default reaches only later calls.
 */
#include "network/TransferPolicy.h"

#include <curl/curl.h>

#include <mutex>

namespace cc {
namespace network {

namespace {
std::mutex s_mutex;
std::string s_defaultCAFile;
} // namespace

void TransferPolicy::globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void TransferPolicy::setDefaultCAFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_defaultCAFile = path;
}

std::string TransferPolicy::getDefaultCAFile()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_defaultCAFile;
}

bool TransferPolicy::apply(CURL* handle, bool followRedirects, const std::string& caFile)
{
    if (!handle)
        return false;
    std::string ca = caFile.empty() ? getDefaultCAFile() : caFile;
    // The chain stops at the first refused option and leaves the later ones unset.
    bool ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_MAXREDIRS, MAX_REDIRECTS) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L) == CURLE_OK
        && curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // libcurl copies the path, so the local string may end with this call.
    if (ok && !ca.empty())
        ok = curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str()) == CURLE_OK;
    return ok;
}

bool TransferPolicy::isSafeHeaderText(const std::string& text)
{
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

} // namespace network
} // namespace cc
