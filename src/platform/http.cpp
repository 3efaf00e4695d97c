// HTTP GET through libcurl. Only http and https are spoken, so an address from a configuration
// file (or a redirect) cannot make the editor read local files or other services. libcurl and
// its TLS stack are most of the memory the program's libraries take, and only a download needs
// them: they are loaded by the first one.
#include "platform/http.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/shared_library.h"

namespace {

// The functions used, typed by the library's own declarations.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
};

// libcurl, loaded and initialised by the first call; nullptr with `error` set when it cannot be.
const Curl* loadCurl(std::string& error) {
    static std::string failure;
    static const Curl* curl = []() -> const Curl* {
        static Curl c;
        void* lib = loadSharedLibrary(QY_LIBCURL_SONAME, failure);
        if (lib == nullptr) failure = libraryMissing(QY_LIBCURL_SONAME);
        if (lib == nullptr || !bindSymbol(lib, "curl_global_init", c.global_init, failure) ||
            !bindSymbol(lib, "curl_easy_init", c.easy_init, failure) ||
            !bindSymbol(lib, "curl_easy_setopt", c.easy_setopt, failure) ||
            !bindSymbol(lib, "curl_easy_perform", c.easy_perform, failure) ||
            !bindSymbol(lib, "curl_easy_getinfo", c.easy_getinfo, failure) ||
            !bindSymbol(lib, "curl_easy_cleanup", c.easy_cleanup, failure) ||
            !bindSymbol(lib, "curl_easy_strerror", c.easy_strerror, failure))
            return nullptr;
        c.global_init(CURL_GLOBAL_DEFAULT);
        return &c;
    }();
    if (curl == nullptr) error = failure;
    return curl;
}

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
    HttpResult result;
    const Curl* lib = loadCurl(result.error);
    if (lib == nullptr) return result;
    CURL* curl = lib->easy_init();
    if (curl == nullptr) {
        result.error = "HTTP client unavailable";
        return result;
    }
    Sink sink{&result.body, limits.maxBodyBytes};
    char errbuf[CURL_ERROR_SIZE] = {0};
    lib->easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    lib->easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    lib->easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    // No signals: the editor's own handlers stay in charge, and name look-ups still time out.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    lib->easy_setopt(curl, CURLOPT_USERAGENT, "quillory");
    if (limits.cancel != nullptr || limits.progress) {
        lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        lib->easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<HttpLimits*>(&limits));
    }

    const CURLcode code = lib->easy_perform(curl);
    lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    lib->easy_cleanup(curl);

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
        result.error = errbuf[0] != '\0' ? errbuf : lib->easy_strerror(code);
    return result;
}
