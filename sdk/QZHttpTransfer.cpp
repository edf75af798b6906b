/*
 * Sends one blocking HTTP POST through libcurl and collects the reply in memory up to a size
 * limit. libcurl hands each piece of the reply to writeToSink, which appends it to the result's
 * body or ends the transfer. A result has either hasData with the status and body, or an error
 * text and no body; the status is left for the caller to judge.
 */
#include "sdk/QZHttpTransfer.h"

#include "network/TransferPolicy.h"

#include <curl/curl.h>

#include <cstdio>

namespace qz {

namespace {

struct Sink {
    std::string* bytes;
    size_t cap;
    bool overflow = false;
};

size_t writeToSink(char* data, size_t size, size_t count, void* user)
{
    Sink* sink = static_cast<Sink*>(user);
    size_t n = size * count;
    // Compares with the room left, which cannot wrap because the body never grows past the cap.
    // With a cap of 10 and 8 bytes held, a piece of 3 exceeds the remaining 2 and is refused
    // whole.
    if (n > sink->cap - sink->bytes->size()) {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->bytes->append(data, n);
    return n;
}

} // namespace

QZHttpResult QZHttpTransfer::post(const std::string& url, const std::string& contentType, const std::string& body,
                                  double timeoutSeconds, size_t maxReplyBytes)
{
    QZHttpResult result;
    // The text becomes part of a header line, where a line break would begin another header.
    if (!cc::network::TransferPolicy::isSafeHeaderText(contentType)) {
        result.error = "unsafe header";
        return result;
    }
    cc::network::TransferPolicy::globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "no transfer handle";
        return result;
    }
    std::string header = "Content-Type: " + contentType;
    curl_slist* headers = curl_slist_append(nullptr, header.c_str());
    // libcurl would otherwise wait for a "100 Continue" on larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // The sink counts the bytes that really arrive, which covers replies that announce no length;
    // CURLOPT_MAXFILESIZE_LARGE can refuse an announced one early.
    Sink sink { &result.body, maxReplyBytes };
    // 2.5 seconds become 2500 ms; zero or a negative value becomes 0, which libcurl takes as no
    // time limit.
    long timeoutMs = timeoutSeconds > 0 ? (long)(timeoutSeconds * 1000) : 0;
    // The chain stops at the first refused option. libcurl copies neither the body nor the header
    // list, so both must outlive curl_easy_perform, as must the sink and the error buffer.
    bool ok = headers && cc::network::TransferPolicy::apply(curl, false)
        && curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)body.size()) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t)maxReplyBytes) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToSink) == CURLE_OK
        && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!ok) {
        result.error = "transfer set-up refused";
    } else {
        CURLcode code = curl_easy_perform(curl);
        if (code == CURLE_OK) {
            result.hasData = true;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        } else {
            // Drops a partly received body, so a failed transfer hands over no data.
            result.body.clear();
            // libcurl reports a refused write only as a general write error, so the overflow flag
            // supplies the real cause. Otherwise the detailed buffer is preferred, with the code's
            // standard text when it is empty.
            result.error = sink.overflow ? "reply larger than " + std::to_string(maxReplyBytes) + " bytes"
                                         : (errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        }
    }
    // Freed only now because the handle refers to the list during the transfer.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace qz
