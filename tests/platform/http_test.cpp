// Fetching over HTTP against a loopback server: status reporting, the size cap, the time-out and
// the refusal of non-HTTP redirects.
#include "platform/http.h"

#include <gtest/gtest.h>

#include "support/local_http_server.h"

namespace {

// Every path reaches the server, so transferred is true even for 404 and 500. ok() must hold only
// for the 200 results, including the 302 followed to /ok. "/missing" has no route and is answered
// with 404 and "not here".
TEST(Http, ReportsStatusSoOnlySuccessCounts) {
    LocalHttpServer server;
    server.route("/ok", {200, "hello", "", false});
    server.route("/broken", {500, "oops", "", false});
    server.route("/moved", {302, "", "/ok", false});
    struct Case {
        const char* path;
        bool ok;
        long status;
        const char* body;
    } cases[] = {
        {"/ok", true, 200, "hello"},
        {"/missing", false, 404, "not here"},
        {"/broken", false, 500, "oops"},
        {"/moved", true, 200, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResult r = httpGet(server.url(c.path));
        EXPECT_TRUE(r.transferred);
        EXPECT_EQ(r.ok(), c.ok);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
    }
}

// Past the 4096-byte cap the 5000-byte body is dropped, not truncated. The redirect to a file: URL
// yields no body, and the silent route outlasts 300 ms, so nothing counts as transferred. A file:
// URL given directly is refused even with default limits.
TEST(Http, BoundsSizeTimeAndProtocols) {
    LocalHttpServer server;
    server.route("/big", {200, std::string(5000, 'x'), "", false});
    server.route("/to-file", {302, "", "file:///etc/passwd", false});
    server.route("/silent", {200, "", "", true});
    HttpLimits limits;
    limits.maxBodyBytes = 4096;
    limits.totalTimeoutMs = 300;

    HttpResult big = httpGet(server.url("/big"), limits);
    EXPECT_FALSE(big.ok());
    EXPECT_TRUE(big.body.empty());
    EXPECT_NE(big.error.find("larger than 4096"), std::string::npos) << big.error;

    HttpResult redirected = httpGet(server.url("/to-file"), limits);
    EXPECT_FALSE(redirected.ok());
    EXPECT_TRUE(redirected.body.empty());

    HttpResult silent = httpGet(server.url("/silent"), limits);
    EXPECT_FALSE(silent.transferred);
    EXPECT_FALSE(silent.error.empty());

    EXPECT_FALSE(httpGet("file:///etc/passwd").transferred);
}

}  // namespace
