// The loopback HTTP server for download tests: one thread, one connection at a time.
#include "support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LocalHttpServer::LocalHttpServer() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0 || pipe(stopPipe_) != 0) throw std::runtime_error("socket or pipe failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and getsockname below reads back the one it chose,
    // so tests running side by side do not compete for a fixed port.
    addr.sin_port = 0;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 8) != 0)
        throw std::runtime_error("bind or listen failed");
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts only after the socket listens and port_ is set, because serve() and url()
    // both depend on them.
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    (void)!write(stopPipe_[1], "x", 1);
    thread_.join();
    close(listenFd_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

void LocalHttpServer::route(const std::string& path, Response response) {
    std::lock_guard<std::mutex> lock(mutex_);
    routes_[path] = std::move(response);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int LocalHttpServer::hits(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = hits_.find(path);
    return it == hits_.end() ? 0 : it->second;
}

void LocalHttpServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // With no timeout, poll blocks until a connection or the stop byte arrives, and a failed
        // poll is simply retried.
        if (poll(fds, 2, -1) < 0) continue;
        // The stop pipe is checked before accepting, so a connection still pending at shutdown
        // gets no answer.
        if (fds[1].revents != 0) return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Connections are answered one after another on this thread, so a hanging route holds back
        // every later request until the server stops.
        answer(fd);
        close(fd);
    }
}

static std::string reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

void LocalHttpServer::answer(int fd) {
    std::string request;
    char buf[4096];
    // Reads until the blank line that ends the headers, and any request body is left unread. A
    // peer that closes first gets no reply.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        request.append(buf, static_cast<size_t>(n));
    }
    // The path is the text between the first two spaces of the request line: "GET /dict/en.dic
    // HTTP/1.1" gives "/dict/en.dic". A query string stays part of the path.
    const size_t start = request.find(' ') + 1;
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Response response{404, "not here", "", false};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The hit is counted before routing, so unknown and hanging paths are counted too.
        ++hits_[path];
        if (auto it = routes_.find(path); it != routes_.end()) response = it->second;
    }
    if (response.hang) {
        pollfd stop = {stopPipe_[0], POLLIN, 0};
        // The stop byte is never read off the pipe, so serve()'s next poll also sees it and
        // returns.
        poll(&stop, 1, -1);
        return;
    }
    std::string reply =
        "HTTP/1.1 " + std::to_string(response.status) + " " + reasonOf(response.status) +
        "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    if (!response.location.empty()) reply += "Location: " + response.location + "\r\n";
    reply += "\r\n" + response.body;
    std::string_view rest = reply;
    while (!rest.empty()) {
        // MSG_NOSIGNAL makes a closed peer an error return rather than a SIGPIPE. Partial sends go
        // round the loop until the whole reply is out.
        const ssize_t n = send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        rest.remove_prefix(static_cast<size_t>(n));
    }
}
