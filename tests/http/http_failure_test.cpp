// Exchanges that fail: refused and silent servers, untrusted certificates,
// oversized replies, URLs the client must not follow. A failure reaches the
// caller as an empty body, status 0 and empty reply headers.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "http/http_request.hpp"
#include "tests/http/http_test_env.hpp"
#include "tests/support/local_http.hpp"

namespace vx::http {
namespace {

using test::LocalHttpServer;
using test::query_value;
using ::testing::HasSubstr;

// A TCP socket listening on 127.0.0.1 that never accepts: the kernel completes
// the connection, nobody ever answers.
class SilentListener {
public:
    // sin_port stays 0 from value-initialisation, so bind takes a free port, and getsockname reads
    // that port back. With a backlog of 8, connections complete in the kernel and are never
    // accepted.
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("SilentListener: cannot listen");
        }
        port_ = ntohs(address.sin_port);
    }
    // Closing the descriptor ends the listener together with any connections it never accepted.
    ~SilentListener() { close(fd_); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A listener whose queue of completed connections is full: the kernel drops
// further connection attempts, so a client's connect never completes.
class FullListener {
public:
    // The backlog is 0, and three non-blocking connects are started at once to occupy the queue.
    // Their results are ignored, because a non-blocking connect returns before it completes.
    FullListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(fd_, 0) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("FullListener: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        for (int& filler : fillers_) {
            filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        }
    }
    // The fillers are closed before the listener.
    ~FullListener() {
        for (int filler : fillers_) {
            close(filler);
        }
        close(fd_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    int fillers_[3] = {-1, -1, -1};
};

// A loopback port that nothing listens on.
int closed_port() {
    SilentListener listener;
    return listener.port();
}

// This is the failure contract every failing row checks: empty body, status 0, empty reply headers
// and a non-empty error; row labels each message.
void expect_failed(const HttpRequest& request, const std::string& body, const char* row) {
    EXPECT_EQ(body, "") << row;
    EXPECT_EQ(request.status, 0) << row;
    EXPECT_EQ(request.reply_headers, "") << row;
    EXPECT_NE(request.error, "") << row;
}

class HttpFailureTest : public ::testing::Test {
protected:
    test::HttpTestEnv env_;
    LocalHttpServer server_;
};

TEST_F(HttpFailureTest, refused_connection_gives_empty_reply_and_merges_nothing) {
    HttpRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(closed_port()) + "/";
    // The duplicate b, the "a=deleted" entry, the spaces and the trailing semicolon all disappear:
    // both cookie fields must read "b=1" although no reply arrived.
    request.cookies = " b=1; a=deleted; b=1;";
    const std::string body = http_request(request);
    EXPECT_EQ(body, "");
    EXPECT_EQ(request.status, 0);
    EXPECT_EQ(request.reply_headers, "");
    EXPECT_THAT(request.error, HasSubstr("connect"));
    EXPECT_EQ(request.cookies, "b=1");
    EXPECT_EQ(request.reply_cookies, "b=1");
}

TEST_F(HttpFailureTest, silent_server_ends_with_timeout) {
    SilentListener listener;
    struct Row {
        const char* name;
        std::string url;
    };
    // One row reaches a server that hangs after the request; the other connects to a listener that
    // never accepts, so the TLS handshake gets no answer.
    const Row rows[] = {
        {"no reply to the request", server_.url("/?hang=1")},
        {"no answer to the TLS handshake", "https://127.0.0.1:" + std::to_string(listener.port())},
    };
    for (const Row& row : rows) {
        HttpRequest request;
        request.url = row.url;
        request.timeout = 1;
        const std::string body = http_request(request);
        expect_failed(request, body, row.name);
        EXPECT_EQ(request.reply_cookies, "") << row.name;
        EXPECT_THAT(request.error, HasSubstr("Timeout was reached")) << row.name;
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(HttpFailureTest, a_reply_that_keeps_arriving_completes_however_long_it_takes) {
    // 6,000 bytes in 1,000-byte pieces, one every 0.8 s: never a second of
    // silence, but longer than four seconds in all.
    HttpRequest request;
    request.url = server_.url("/?size=6000&piece=1000&pause=0.8");
    request.timeout = 1;
    const auto start = std::chrono::steady_clock::now();
    const std::string body = http_request(request);
    // The five pauses between six pieces alone make 4.0 s, so more than 4.0 shows that the whole
    // reply got past the 1-second timeout.
    EXPECT_GT(seconds_since(start), 4.0);
    EXPECT_EQ(request.error, "");
    EXPECT_EQ(request.status, 200);
    EXPECT_EQ(body, std::string(6000, 'x'));
}

TEST_F(HttpFailureTest, silence_longer_than_the_timeout_fails_after_about_the_timeout) {
    FullListener full;
    struct Row {
        const char* name;
        std::string url;
    };
    const Row rows[] = {
        {"server stops sending mid-body", server_.url("/?size=6000&piece=1000&stall=2000")},
        {"connection never accepted", "https://127.0.0.1:" + std::to_string(full.port()) + "/"},
    };
    for (const Row& row : rows) {
        HttpRequest request;
        request.url = row.url;
        request.timeout = 1;
        // start is taken just before the call, so elapsed covers only the exchange.
        const auto start = std::chrono::steady_clock::now();
        const std::string body = http_request(request);
        const double elapsed = seconds_since(start);
        expect_failed(request, body, row.name);
        EXPECT_THAT(request.error, HasSubstr("Timeout was reached")) << row.name;
        // About one timeout: not cut short, and not the old cap of four.
        EXPECT_GE(elapsed, 0.9) << row.name;
        EXPECT_LT(elapsed, 3.5) << row.name;
    }
}

TEST_F(HttpFailureTest, a_cancelled_exchange_ends_although_the_server_never_answers) {
    std::atomic<bool> cancel{false};
    HttpRequest request;
    request.url = server_.url("/?hang=1");
    // timeout is -1 and cancel points at the atomic flag.
    request.timeout = -1;  // only the cancel can end it soon
    request.cancel = &cancel;
    // The thread polls the server every 5 ms and sets the flag once a request has arrived. It is
    // joined before the checks, so it has finished by then.
    std::thread canceller([&] {
        // Once the server has the request, the exchange is waiting for its answer.
        while (server_.requests().empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cancel = true;
    });
    const std::string body = http_request(request);
    canceller.join();
    expect_failed(request, body, "cancelled");
    EXPECT_EQ(request.error, "cancelled");
}

TEST_F(HttpFailureTest, untrusted_certificate_is_refused_unless_ignored) {
    const test::TestCa other_ca;
    struct Row {
        const char* name;
        std::optional<std::string> bundle;
    };
    const Row rows[] = {
        {"system store", std::nullopt},
        {"another CA", other_ca.ca_cert_path().string()},
    };
    // A fresh HttpTestEnv per row sets CURL_CA_BUNDLE and SSL_CERT_FILE to the row's bundle. The
    // plain request must fail with a certificate error, while the same URL with
    // ignore_certificate_errors returns the body.
    for (const Row& row : rows) {
        test::HttpTestEnv env;
        env.set("CURL_CA_BUNDLE", row.bundle);
        env.set("SSL_CERT_FILE", row.bundle);

        HttpRequest refused;
        refused.url = server_.url("/?body=secret");
        const std::string body = http_request(refused);
        expect_failed(refused, body, row.name);
        EXPECT_THAT(refused.error, HasSubstr("certificate")) << row.name;

        HttpRequest accepted;
        accepted.url = server_.url("/?body=secret");
        accepted.ignore_certificate_errors = true;
        EXPECT_EQ(http_request(accepted), "secret") << row.name;
        EXPECT_EQ(accepted.status, 200) << row.name;
    }
}

TEST_F(HttpFailureTest, reply_body_over_cap_fails_the_exchange) {
    struct Row {
        const char* name;
        std::string query;
        std::size_t cap;
        std::optional<std::size_t> expected_size;  // nullopt: the exchange fails
    };
    // The cap is inclusive: 1000 bytes pass a cap of 1000 and 1001 fail, both with a stated length
    // and chunked. The default cap takes 2,097,152 bytes.
    const Row rows[] = {
        {"length over cap", "/?size=1001", 1000, std::nullopt},
        {"chunked over cap", "/?size=1001&chunked=1", 1000, std::nullopt},
        {"length at cap", "/?size=1000", 1000, 1000},
        {"chunked at cap", "/?size=1000&chunked=1", 1000, 1000},
        {"default cap takes 2 MB", "/?size=2097152", default_max_body_bytes, 2097152},
    };
    for (const Row& row : rows) {
        HttpRequest request;
        request.url = server_.url(row.query);
        request.max_body_bytes = row.cap;
        const std::string body = http_request(request);
        if (row.expected_size) {
            EXPECT_EQ(request.status, 200) << row.name << ": " << request.error;
            EXPECT_EQ(body, std::string(*row.expected_size, 'x')) << row.name;
        } else {
            expect_failed(request, body, row.name);
            EXPECT_THAT(request.error, HasSubstr("larger than 1000 bytes")) << row.name;
        }
    }
}

TEST_F(HttpFailureTest, urls_outside_http_are_refused) {
    // The plain server is the redirect target; its empty request list at the end shows the
    // https-to-http redirect was never followed.
    LocalHttpServer plain(LocalHttpServer::Transport::plain);
    struct Row {
        const char* name;
        std::string url;
    };
    const Row rows[] = {
        {"empty", ""},
        {"not a url", "not a url"},
        {"local file", "file:///etc/hostname"},
        {"secure start redirected to plain http",
         server_.url("/?status=302&header=" + query_value("Location: " + plain.url("/")))},
    };
    for (const Row& row : rows) {
        HttpRequest request;
        request.url = row.url;
        const std::string body = http_request(request);
        expect_failed(request, body, row.name);
    }
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpFailureTest, request_object_without_handle_fails_but_writes_results) {
    RequestObject object;
    // The move leaves object without its handle, and the request is given that moved-from object.
    // It must fail without contacting the server, yet still clear the stale headers and status and
    // reduce "a=1;" to "a=1".
    RequestObject taken = std::move(object);
    HttpRequest request;
    request.url = server_.url("/");
    request.request_object = &object;
    request.cookies = "a=1;";
    request.reply_headers = "stale";
    request.status = 7;
    const std::string body = http_request(request);
    expect_failed(request, body, "moved-from object");
    EXPECT_EQ(request.cookies, "a=1");
    EXPECT_EQ(request.reply_cookies, "a=1");
    EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace vx::http
