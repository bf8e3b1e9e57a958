// The engine layer's network clients and the rewarded-video stand-in: URLs and HTTP replies, the TCP
// exchange's cap, timeout and cancel, the real time endpoint, https with its certificate checks.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>

#include "online/time_rules.h"
#include "platform/engine.h"
#include "platform/net_clients.h"
#include "platform/online_services.h"
#include "tests/online/online_fixture.h"
#include "tests/platform/temp_dir.h"

namespace {

using namespace onlinetest;

// The hub is handed a function that runs whatever it gets at once, on the thread that hands it
// over, so these tests have no loop to pump. What a callback touches must therefore bear being
// reached from another thread.
std::shared_ptr<plat::NetHub> inlineHub() {
    return std::make_shared<plat::NetHub>([](std::function<void()> fn) { fn(); });
}

TEST(Urls, SchemeHostPortAndTarget) {
    struct Case {
        const char* text;
        bool ok, tls;
        const char* host;
        int port;
        const char* target;
    };
    // The accepted rows fix the defaults: port 443 for https and 80 for http, "/" when there is no
    // path, a "/" put before a bare query, and an IPv6 host without its brackets. The refused rows
    // are another scheme, an empty host, a port of 0 or above 65535, a user part and a space in
    // the target.
    const Case cases[] = {
        {"http://127.0.0.1:8081/time", true, false, "127.0.0.1", 8081, "/time"},
        {"https://example.org", true, true, "example.org", 443, "/"},
        {"http://[::1]:9/a?b=c", true, false, "::1", 9, "/a?b=c"},
        {"http://host?x=1", true, false, "host", 80, "/?x=1"},
        {"ftp://host/", false, false, "", 0, ""},
        {"http://:80/", false, false, "", 0, ""},
        {"http://host:0/", false, false, "", 0, ""},
        {"http://host:99999/", false, false, "", 0, ""},
        {"http://user@host/", false, false, "", 0, ""},
        {"http://host/a b", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        auto u = plat::parseUrl(c.text);
        // An ASSERT, since the checks below read through u: a wrong accept or refusal ends the
        // test before that.
        ASSERT_EQ(u.has_value(), c.ok) << c.text;
        if (!u) continue;
        EXPECT_EQ(u->tls, c.tls) << c.text;
        EXPECT_EQ(u->host, c.host) << c.text;
        EXPECT_EQ(u->port, c.port) << c.text;
        EXPECT_EQ(u->target, c.target) << c.text;
    }
    std::string host;
    int port = 0;
    EXPECT_TRUE(plat::splitHostPort("127.0.0.1:9521", host, port));
    EXPECT_EQ(port, 9521);
    // Unlike in a URL the port has no default here, and anything after its digits spoils the whole
    // address.
    EXPECT_FALSE(plat::splitHostPort("127.0.0.1", host, port));
    EXPECT_FALSE(plat::splitHostPort("127.0.0.1:9521/x", host, port));
}

TEST(HttpReplies, ByLengthChunkedOrToTheEnd) {
    struct Case {
        std::string raw;
        bool ok;
        int status;
        std::string body;
    };
    // Each raw string stands for all the bytes received up to the close. A length of 2 cuts
    // "okEXTRA" to "ok", while no length takes everything after the blank line. In the chunked row
    // sizes 3 and 2 join "abc" and "de", and the ";x=y" after a size is ignored.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", true, 200, "ok"},
        {"HTTP/1.1 404 Not Found\r\n\r\ngone", true, 404, "gone"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n", true,
         200, "abcde"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort", false, 0, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, 0, ""},
        {"SSH-2.0 hello\r\n\r\n", false, 0, ""},
        // Nothing at all before the close: no reply, not an empty 200.
        {"", false, 0, ""},
        {"HTTP/1.1 2x0 OK\r\n\r\n", false, 0, ""},
        {"HTTP/1.1 -40 OK\r\n\r\n", false, 0, ""},
        // A chunk size near the top of size_t once wrapped the bounds check and threw on the worker.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nabc\r\n0\r\n\r\n", false,
         0, ""},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffe\r\n", false, 0, ""},
    };
    for (const Case& c : cases) {
        int status = 0;
        std::string body, error;
        EXPECT_EQ(plat::parseHttpReply(c.raw, status, body, error), c.ok) << c.raw;
        // Status and body are not compared after a refusal, so the 0 and "" in those rows are only
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body, c.body);
    }
}

TEST(TcpExchange, ReadsUntilTheCloseWithinItsCap) {
    ScriptedPeer peer;
    plat::SocketTcpClient tcp(inlineHub(), {});
    const std::string reply = "下载云端存档{}结尾验证";
    // A Chinese character takes three bytes in UTF-8, so cuts at 1, at 8 and two bytes before the
    // end all fall inside a character. The client has to join the four pieces as bytes and may not
    // treat any of them as whole text.
    peer.answer(splitAt(reply, {1, 8, reply.size() - 2}), 20);
    plat::TcpResult r = tcp.exchange(peer.address(), "下载a下载的分割符号b结束", 1024, 5000);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.reply, reply);

    // The peer closes each connection after its pieces, so every exchange opens a new one, and the
    // script has to be set before the exchange that should receive it.
    peer.answer({std::string(1024, 'x')});
    r = tcp.exchange(peer.address(), "结束", 1024, 5000);
    EXPECT_TRUE(r.ok) << "exactly the cap fits";
    peer.answer({std::string(1025, 'x')});
    r = tcp.exchange(peer.address(), "结束", 1024, 5000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reply, "") << "nothing of an oversized reply";

    // Nothing listens on this port, so the connection is refused at once and the five-second
    // timeout plays no part.
    r = tcp.exchange("127.0.0.1:" + std::to_string(closedPort()), "结束", 1024, 5000);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("refused"), std::string::npos) << r.error;
    // A malformed address comes back as a failed result like any network error, not as an
    // exception.
    EXPECT_FALSE(tcp.exchange("no-port", "结束", 1024, 5000).ok);
}

// A listener that takes connections (the kernel does) and never says a word.
struct SilentPeer {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentPeer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads
        // it back. No fixed number can then clash with another test running at the same time.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 8);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentPeer() { close(fd); }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
};

TEST(TcpExchange, ASilentServerTimesOutAndAClosedHubWakesTheWorker) {
    SilentPeer silent;
    auto hub = inlineHub();
    plat::SocketTcpClient tcp(hub, {});
    // The connection itself succeeds, because the kernel completes it from the listen queue. It is
    // the wait for a reply that uses up the 200 ms.
    plat::TcpResult r = tcp.exchange(silent.address(), "结束", 1024, 200);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;

    // An exchange blocks its caller until it ends, so it needs a thread of its own while this one
    // closes the hub.
    auto out =
        std::async(std::launch::async, [&] { return tcp.exchange(silent.address(), "结束", 1024, 600000); });
    // Time for the exchange to reach its read. Should the close come first all the same, the
    // result is still "cancelled", as the last line of the test shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hub->close();  // wakes the worker at once, far inside its ten-minute read timeout
    ASSERT_EQ(out.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(out.get().error, "cancelled");
    EXPECT_EQ(tcp.exchange(silent.address(), "结束", 1024, 200).error, "cancelled") << "closed for good";
}

TEST(HttpGet, TheRealTimeEndpointReadsAsATime) {
    Services s({"time.fixed=2026-03-01T10:00:00"});
    ASSERT_TRUE(s.ready()) << s.log();
    plat::SocketHttpClient http(inlineHub(), {});
    plat::HttpResponse r = http.fetch(s.http() + "/time", 5000);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 200);
    // The endpoint's body is parsed by the game's own rules, so this checks that service and game
    // agree on the format. The expected text has the month before the day.
    auto ms = game::解析网络时间(r.body);
    ASSERT_TRUE(ms) << r.body;
    EXPECT_EQ(game::网络时间(*ms).toInvariant(), "03/01/2026 10:00:00");
    EXPECT_EQ(http.fetch(s.http() + "/no-such-page", 5000).status, 404);
}

TEST(HttpGet, RepliesAsAServerSendsThemInPieces) {
    // The peer answers once it has seen the blank line that ends a request's head, and a GET has
    // nothing after it.
    ScriptedPeer peer("\r\n\r\n");
    const std::string url = "http://" + peer.address() + "/time";
    plat::SocketHttpClient http(inlineHub(), {});
    // 1 MiB is 1048576 bytes, so 1100000 is over the cap whether the length is announced or only
    // found out while reading.
    const std::string big(1100000, 'x');
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        bool ok;
        int status;
        std::string body;  // or a part of the error
    };
    // In the first row the second chunk's size is hexadecimal 11, which is 17 bytes, and it
    // arrives as "1" and then "1". A reader that took the first digit for the whole size would cut
    // the body after one byte.
    const Case cases[] = {
        {"chunked, cut inside a chunk and its size",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"t\":", "\r\n1",
          "1\r\n\"1772000000000\"}}\r\n0\r\n\r\n"},
         true,
         200,
         "{\"t\":\"1772000000000\"}}"},
        {"by length", {"HTTP/1.1 503 Busy\r\nContent-Len", "gth: 4\r\n\r\nbu", "sy"}, true, 503, "busy"},
        {"up to the close", {"HTTP/1.0 200 OK\r\n\r\nto the ", "end"}, true, 200, "to the end"},
        {"a body over the cap, by length",
         {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()) + "\r\n\r\n", big},
         false,
         0,
         "reply over 1 MiB"},
        {"a body over the cap, up to the close",
         {"HTTP/1.1 200 OK\r\n\r\n", big},
         false,
         0,
         "reply over 1 MiB"},
        {"cut short of its length", {"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nshort"}, false, 0, "read"},
        {"a broken chunk", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}, false, 0, "read"},
        {"not HTTP", {"SSH-2.0 hello\r\n\r\n"}, false, 0, "read"},
        {"nothing at all", {}, false, 0, "read"},
    };
    for (const Case& c : cases) {
        // The script has to be in place before the fetch, because the peer copies it as soon as
        // the request is in. The 5 ms between pieces make it likely that they arrive in separate
        // reads.
        peer.answer(c.pieces, 5);
        plat::HttpResponse r = http.fetch(url, 5000);
        ASSERT_EQ(r.ok, c.ok) << c.what << ": " << r.error;
        if (c.ok) {
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.body, c.body) << c.what;
        } else {
            // For a failing row c.body holds the words to look for in the error, and the
            // response's own body must stay empty even where some of it had arrived.
            EXPECT_NE(r.error.find(c.body), std::string::npos) << c.what << ": " << r.error;
            EXPECT_EQ(r.body, "") << c.what;
        }
    }
}

TEST(HttpGet, ASilentServerTimesOutAndAClosedHubCancelsWithoutAnAnswer) {
    SilentPeer silent;
    const std::string url = "http://" + silent.address() + "/time";
    std::mutex mutex;
    std::vector<plat::HttpResponse> delivered;
    // The callback runs on the thread that posts it, so the lock is taken here, around fn, and the
    // callback can push to delivered without locking again.
    auto hub = std::make_shared<plat::NetHub>([&](std::function<void()> fn) {
        std::lock_guard lock(mutex);
        fn();
    });
    plat::SocketHttpClient http(hub, {});
    plat::HttpResponse r = http.fetch(url, 200);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;

    // Unlike fetch, get returns without waiting and hands its answer to the callback, so this
    // thread is free to close the hub.
    http.get(url, 600000, [&](plat::HttpResponse got) { delivered.push_back(std::move(got)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The close waits for the worker, which wakes at once, far inside its ten-minute timeout.
    auto closing = std::async(std::launch::async, [&] { hub->close(); });
    // The close runs on a thread of its own so that the wait for it can have a limit and a slow
    // one shows up as a failure here.
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_TRUE(delivered.empty()) << "a cancelled request is never answered";
    EXPECT_EQ(http.fetch(url, 200).error, "cancelled") << "closed for good";
}

// A one-shot https server on 127.0.0.1 with a certificate made for the test.
class TlsServer {
  public:
    explicit TlsServer(const std::string& dir) {
        cert_ = dir + "/cert.pem";
        key_ = dir + "/key.pem";
        // The certificate is self-signed, so it serves as its own authority. -nodes leaves the key
        // without a passphrase, as nobody is there to type one, and the address stands in
        // subjectAltName because a client that connects to an IP looks for it there.
        const std::string cmd =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
            "-addext subjectAltName=IP:127.0.0.1 -keyout " +
            key_ + " -out " + cert_ + " >/dev/null 2>&1";
        made_ = std::system(cmd.c_str()) == 0;
        ctx_ = SSL_CTX_new(TLS_server_method());
        // The && keeps the files from being loaded when the command failed. made_ then stays false
        // and the test stops on it with a message.
        made_ = made_ && SSL_CTX_use_certificate_file(ctx_, cert_.c_str(), SSL_FILETYPE_PEM) == 1 &&
                SSL_CTX_use_PrivateKey_file(ctx_, key_.c_str(), SSL_FILETYPE_PEM) == 1;
        // Started last, once ctx_ is set, because serve() uses it. It is started even when made_
        // is false, so the destructor has a thread to join in either case.
        thread_ = std::thread([this] { serve(); });
    }
    ~TlsServer() {
        stop_ = true;
        // The join has to come before the context is freed, since serve() may still be creating a
        // connection from it.
        thread_.join();
        SSL_CTX_free(ctx_);
    }
    bool made() const { return made_; }
    const std::string& cert() const { return cert_; }
    int port() const { return peer_.port; }

  private:
    void serve() {
        while (!stop_) {
            pollfd p{peer_.fd, POLLIN, 0};
            // Waiting at most 50 ms at a time lets the loop look at stop_ again. A bare accept
            // would hold the thread, and with it the destructor, until another client came.
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(peer_.fd, nullptr, nullptr);
            if (c < 0) continue;
            // A client that connects and then falls silent holds a read for two seconds at most.
            timeval tv{2, 0};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL* ssl = SSL_new(ctx_);
            SSL_set_fd(ssl, c);
            // A client that rejects the certificate breaks off the handshake. The connection is
            // then only cleaned up and the loop takes the next one, which the certificate test
            // needs, as it has a refused client followed by another.
            if (SSL_accept(ssl) == 1) {
                char buf[2048];
                SSL_read(ssl, buf, sizeof buf);
                const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                // The - 1 leaves out the string's closing zero byte, which is not part of the
                // reply.
                SSL_write(ssl, reply, sizeof reply - 1);
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            // SSL_set_fd leaves the socket with its caller, so freeing ssl does not close it.
            close(c);
        }
    }
    // Used for its listening socket and port alone: here serve() accepts the connections.
    SilentPeer peer_;
    std::string cert_, key_;
    bool made_ = false;
    SSL_CTX* ctx_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(HttpGet, HttpsChecksTheCertificateAndItsName) {
    testutil::TempDir tmp;
    TlsServer server(tmp.path());
    ASSERT_TRUE(server.made()) << "openssl could not make a test certificate";
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/time";
    {
        plat::SocketHttpClient trusting(inlineHub(), {3000, server.cert()});
        plat::HttpResponse r = trusting.fetch(url, 5000);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.body, "ok");
        // Trusted, but issued for 127.0.0.1, not for this name.
        plat::HttpResponse named =
            trusting.fetch("https://localhost:" + std::to_string(server.port()) + "/", 5000);
        EXPECT_FALSE(named.ok);
        EXPECT_NE(named.error.find("certificate"), std::string::npos) << named.error;
    }
    // The same server and URL as the successful fetch above, so the only difference is that this
    // client was not given the test's certificate.
    plat::SocketHttpClient plain(inlineHub(), {});
    plat::HttpResponse r = plain.fetch(url, 5000);
    EXPECT_FALSE(r.ok) << "a certificate nobody vouches for is refused";
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

TEST(AdStandIn, TheOverlayPaysOnlyWhenWatchedToTheEnd) {
    testutil::TempDir tmp;
    plat::Engine engine({tmp.path(), 1, 0});
    auto ads = plat::makeAdStandIn(engine, true, 0);
    std::vector<bool> reports;
    ads->show("1", [&](bool valid) { reports.push_back(valid); });
    ads->show("2", [&](bool valid) { reports.push_back(valid); });  // one slot: refused at once
    engine.loop().advanceSeconds(1);
    // After a second only the second call has reported. The first ad is still running and has said
    // nothing yet.
    ASSERT_EQ(reports, std::vector<bool>{false});
    plat::Node* video = engine.find("广告视频");
    ASSERT_TRUE(video);
    // One of the overlay's five seconds has passed, which leaves the four in the text.
    EXPECT_EQ(engine.find("广告视频/视频/倒计时")->text()->text(), "广告播放中，4秒后获得奖励");
    engine.find("广告视频/视频/关闭")->button()->click();
    engine.loop().advanceSeconds(0.1);
    EXPECT_EQ(reports, (std::vector<bool>{false, false})) << "closed early: no reward";
    EXPECT_FALSE(engine.find("广告视频"));

    ads->show("1", [&](bool valid) { reports.push_back(valid); });
    // Just past the five seconds. That this call plays at all also shows that closing the first ad
    // freed the slot.
    engine.loop().advanceSeconds(5.1);
    EXPECT_EQ(reports.back(), true);
    EXPECT_FALSE(engine.find("广告视频"));
}

TEST(AdStandIn, HeadlessReportsAfterItsSimulatedSeconds) {
    testutil::TempDir tmp;
    plat::Engine engine({tmp.path(), 1, 0});
    auto ads = plat::makeAdStandIn(engine, false, 2);
    int rewards = 0;
    // Adding the bool counts only reports that grant the reward, so a report of false would leave
    // the sum at 0.
    ads->show("1", [&](bool valid) { rewards += valid; });
    engine.loop().advanceSeconds(1.9);
    EXPECT_EQ(rewards, 0);
    // 1.9 and 0.2 make 2.1 seconds, so the two checks lie on either side of the two seconds asked
    // for.
    engine.loop().advanceSeconds(0.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(engine.find("广告视频")) << "nothing drawn without a screen";
}

}  // namespace
