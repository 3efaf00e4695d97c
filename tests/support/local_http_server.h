// A tiny HTTP server on the loopback interface, for tests of downloading: it answers each path
// with a canned status and body, or keeps a request waiting until the server stops, and counts
// the requests per path. No test reaches the network.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>

class LocalHttpServer {
   public:
    struct Response {
        int status = 200;
        std::string body;
        std::string location;  // sent as a Location header when not empty
        bool hang = false;     // never answer
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Unknown paths get 404.
    void route(const std::string& path, Response response);
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;
    int hits(const std::string& path) const;

   private:
    void serve();
    void answer(int fd);

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Response> routes_;
    std::map<std::string, int> hits_;
    std::thread thread_;
};
