// HTTP GET through libcurl. Only http and https are spoken, so an address from a configuration
// file (or a redirect) cannot make the editor read local files or other services.
#include "platform/http.h"

#include <curl/curl.h>

#include <mutex>

namespace {

struct Sink {
    std::string* body;
    std::size_t cap;
    bool overflow = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    Sink* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->cap) {
        sink->overflow = true;
        return 0;  // any other count makes libcurl abort the transfer
    }
    sink->body->append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    const HttpLimits* limits = static_cast<const HttpLimits*>(user);
    if (limits->cancel != nullptr && limits->cancel->load()) return 1;  // abort the transfer
    if (limits->progress) limits->progress(static_cast<std::size_t>(received));
    return 0;
}

}  // namespace

HttpResult httpGet(const std::string& url, const HttpLimits& limits) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    HttpResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.error = "HTTP client unavailable";
        return result;
    }
    Sink sink{&result.body, limits.maxBodyBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    // No signals: the editor's own handlers stay in charge, and name look-ups still time out.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "quillory");
    if (limits.cancel != nullptr || limits.progress) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<HttpLimits*>(&limits));
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK) {
        result.transferred = true;
        if (!result.ok()) result.error = "HTTP status " + std::to_string(result.status);
        return result;
    }
    result.body.clear();
    if (code == CURLE_ABORTED_BY_CALLBACK)
        result.error = "cancelled";
    else if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED)
        result.error = "download larger than " + std::to_string(limits.maxBodyBytes) + " bytes";
    else
        result.error = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(code);
    return result;
}
