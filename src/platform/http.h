// Fetching a file over HTTP or HTTPS with bounds: a server that never answers, trickles or
// sends without end can neither hang the editor nor fill the disk.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

struct HttpLimits {
    long connectTimeoutMs = 10'000;         // giving up on a server that does not accept
    long totalTimeoutMs = 120'000;          // the whole transfer, redirects included
    std::size_t maxBodyBytes = 256u << 20;  // a larger body fails the fetch
    // For a fetch on a worker thread: another thread sets `cancel` to abandon the transfer (it
    // ends within about a second, even while the server says nothing), and `progress` is called
    // on the fetching thread with the bytes received so far, at least once a second.
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(std::size_t received)> progress;
};

struct HttpResult {
    bool transferred = false;  // a response arrived whole (whatever its status)
    long status = 0;           // the HTTP status of the last response, 0 when none arrived
    std::string body;
    std::string error;  // why the transfer failed, or the status line's meaning

    // Only a successful response carries the file asked for: an error page is not the file.
    bool ok() const { return transferred && status >= 200 && status < 300; }
};

// GET `url` (http or https only, also after redirects) and read the whole body.
HttpResult httpGet(const std::string& url, const HttpLimits& limits = {});
