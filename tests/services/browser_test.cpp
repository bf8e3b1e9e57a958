// What the game running in a phone's browser uses on idle-services's HTTP port: cloud save over a
// WebSocket (the same protocol, limits, lockouts and storage as the TCP port), the origin rules and
// CORS of the fetches. Against the real process with a SQLite file of its own.
#include <gtest/gtest.h>

#include <thread>

#include "service_process.h"
#include "service_runs.h"
#include "services/protocol.h"
#include "web_client.h"

namespace {

using namespace std::chrono_literals;
using namespace svctest;
namespace reply = svc::wire::reply;
using svc::wire::Op;

// The names hold the protocol's own marker words, plus an escaped quote followed by a brace. Code
// that cut the save at the first marker or brace it met would damage it, so an exact round trip
// proves the framing.
const std::string kSave =
    R"({"角色":[{"名字":"上传的分割符号尾验证结束","称号":"结束\"}结尾验证"}],"关卡":12,"金币":1000.0})";

class BrowserTest : public ServiceRuns {
  protected:
    // The origin of a page served by this very process. It is built at run time because the port
    // is known only from the running process.
    std::string own(const ServiceProcess& s) const {
        return "http://127.0.0.1:" + std::to_string(s.httpPort());
    }
};

TEST_F(BrowserTest, CloudSaveOverOneWebSocketSharesTheTcpPortsAccounts) {
    auto s = start();
    SaveSocket ws(s->httpPort(), own(*s));
    ASSERT_TRUE(ws.open()) << ws.error() << s->log();
    EXPECT_EQ(ws.request(registerRequest("道友", "口令1")), reply::kRegistered);
    // A taken name is refused whatever password comes with it.
    EXPECT_EQ(ws.request(registerRequest("道友", "x")), reply::kNameTaken);
    EXPECT_EQ(ws.request(loginRequest("道友", "口令1")), reply::kLoggedIn);
    EXPECT_EQ(ws.request(loginRequest("道友", "口令2")), reply::wrongCredentials(Op::Login));
    EXPECT_EQ(ws.request(downloadRequest("道友", "口令1")), reply::kNoSave);
    EXPECT_EQ(ws.request(uploadRequest("道友", "口令1", kSave)), reply::kUploaded);
    auto down = ws.request(downloadRequest("道友", "口令1"));
    ASSERT_TRUE(down);
    EXPECT_EQ(downloadedSave(*down), kSave);
    // One store behind both transports.
    EXPECT_EQ(downloadedSave(talk(s->savePort(), downloadRequest("道友", "口令1")).reply), kSave);
    // The TCP upload replaces the save sent over the socket, and the next download over the socket
    // must return the new text, so neither side may keep its own copy.
    EXPECT_EQ(talk(s->savePort(), uploadRequest("道友", "口令1", "{\"tcp\":1}")).reply, reply::kUploaded);
    EXPECT_EQ(downloadedSave(ws.request(downloadRequest("道友", "口令1")).value_or("")), "{\"tcp\":1}");
    // The largest save the game can download again comes back whole in one message.
    const std::string largest = "{\"f\":\"" + std::string(svc::wire::kMaxSaveBytes - 8, 'x') + "\"}";
    // The JSON around the filler takes 8 bytes, six before it and two after, so the save is
    // exactly kMaxSaveBytes long. The reply must then be exactly kMaxDownloadReply long, which
    // ties the two constants together.
    EXPECT_EQ(ws.request(uploadRequest("道友", "口令1", largest)), reply::kUploaded);
    down = ws.request(downloadRequest("道友", "口令1"));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->size(), svc::wire::kMaxDownloadReply);
    EXPECT_EQ(downloadedSave(*down), largest);
}

TEST_F(BrowserTest, RefusedMessagesLeaveTheSocketServing) {
    // The limit is lowered so that a message one byte too long stays small.
    auto s = start({"--set", "limits.max_request_bytes=8192"});
    ASSERT_EQ(talk(s->savePort(), registerRequest("good", "pw")).reply, reply::kRegistered);
    ASSERT_EQ(talk(s->savePort(), uploadRequest("good", "pw", kSave)).reply, reply::kUploaded);
    SaveSocket ws(s->httpPort());
    ASSERT_TRUE(ws.open()) << ws.error();
    // The request with an empty save measures the framing, and the filler makes up the rest to
    // 8193 bytes: if the framing took 100, the filler would be 8093. The assertion catches a
    // framing whose length varies with the save.
    std::string overLimit = uploadRequest("good", "pw", "");
    overLimit = uploadRequest("good", "pw", std::string(8193 - overLimit.size(), 'z'));
    ASSERT_EQ(overLimit.size(), 8193u);
    // The filler of z is not valid JSON either, yet the expected reply is the one about size, so
    // size is judged before content. The login of some 6000 bytes is below the 8192 limit but
    // still refused, because small requests have a tighter bound of their own.
    struct Case {
        const char* what;
        std::string message;
        std::string reply;
    } cases[] = {
        {"malformed upload", "上传good上传的分割符号pw上传的分割符号头验证XXXX", "上传请求格式错误"},
        {"broken save", uploadRequest("good", "pw", "{\"a\":1,}"), "上传请求格式错误"},
        // A message is the whole request: one that stops short is not waited for.
        {"cut short", "登录good登录的分割", "登录请求不完整"},
        {"over the small-request bound", "登录good登录的分割符号" + std::string(6000, 'p') + "结束",
         "登录请求过长"},
        {"one byte over the request limit", overLimit, std::string(reply::kSaveTooLarge)},
        {"name with a marker word", registerRequest("游戏结束", "pw"),
         "注册账号不能包含“分割符号”“结束”“头验证”“尾验证”"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each refusal is followed by a download on the same socket, which shows both that the
        // connection still serves and that the stored save is unchanged.
        EXPECT_EQ(ws.request(c.message), c.reply);
        EXPECT_EQ(downloadedSave(ws.request(downloadRequest("good", "pw")).value_or("")), kSave);
    }
}

TEST_F(BrowserTest, MessagesThatAreNotRequestsCloseOnlyTheirOwnSocket) {
    auto s = start({"--set", "limits.max_request_bytes=8192"});
    ASSERT_EQ(talk(s->savePort(), registerRequest("good", "pw")).reply, reply::kRegistered);
    SaveSocket bystander(s->httpPort());
    ASSERT_TRUE(bystander.open());
    // These messages get a close code in place of a reply: 1008 is the WebSocket code for a policy
    // violation and 1009 for a message too big. Under the same setting a message of 8193 bytes is
    // answered in words, while one past 20000 bytes ends the connection.
    struct Case {
        const char* what;
        std::string message;
        int closeCode;
    } cases[] = {
        {"another protocol", "GET / HTTP/1.1", 1008},
        {"empty", "", 1008},
        {"a message past the frame limit", uploadRequest("good", "pw", std::string(20000, 'z')), 1009},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a socket of its own because the server closes it. The bystander stays
        // open through all of them and must be served after each.
        SaveSocket ws(s->httpPort());
        ASSERT_TRUE(ws.open()) << ws.error();
        EXPECT_EQ(ws.request(c.message), std::nullopt);
        EXPECT_EQ(ws.closeCode(), c.closeCode);
        EXPECT_EQ(bystander.request(loginRequest("good", "pw")), reply::kLoggedIn);
    }
}

// Three failures over the WebSocket and two over TCP make five, and the sixth try is locked out
// even with the right password. Neither transport reaches five alone, so the count has to be
// shared.
TEST_F(BrowserTest, LockoutsCountFailuresOfBothTransports) {
    auto s = start();
    ASSERT_EQ(talk(s->savePort(), registerRequest("victim", "right")).reply, reply::kRegistered);
    SaveSocket ws(s->httpPort());
    ASSERT_TRUE(ws.open());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ws.request(loginRequest("victim", "guess" + std::to_string(i))),
                  reply::wrongCredentials(Op::Login));
    for (int i = 3; i < 5; ++i)
        EXPECT_EQ(talk(s->savePort(), loginRequest("victim", "guess" + std::to_string(i))).reply,
                  reply::wrongCredentials(Op::Login));
    EXPECT_EQ(ws.request(loginRequest("victim", "right")), reply::lockedOut(Op::Login));
    // The lock covers the account and not just logins: a download is refused too, with the reply
    // for its own operation.
    EXPECT_EQ(talk(s->savePort(), downloadRequest("victim", "right")).reply, reply::lockedOut(Op::Download));
}

TEST_F(BrowserTest, AnIdleSocketGivesItsSlotToANewcomerWhenThePortIsFull) {
    // With room for two connections, the two sockets fill the port and the plain request below is
    // the third.
    auto s = start({"--set", "limits.max_connections=2", "--set", "limits.unserved_grace_ms=0"});
    SaveSocket first(s->httpPort()), second(s->httpPort());
    ASSERT_TRUE(first.open() && second.open());
    // The pool is full of sockets between requests: the newcomer takes the place of one of them.
    EXPECT_EQ(webRequest(s->httpPort(), "GET", "/time").status, 200);
    // A reply of any kind counts as being served, even a refused login; the socket that gave up
    // its place returns nothing.
    const bool firstServes = first.request(loginRequest("x", "y")).has_value();
    const bool secondServes = second.request(loginRequest("x", "y")).has_value();
    // Exactly one of the two must have been closed, and the test does not fix which.
    EXPECT_NE(firstServes, secondServes);
}

TEST_F(BrowserTest, OnlyAllowedOriginsMayOpenTheSocket) {
    auto s = start({"--set", "web.allowed_origins=[\"https://game.example\", \"http://phone.lan:8443\"]"});
    const std::string port = std::to_string(s->httpPort());
    struct Case {
        std::string origin;
        bool opens;
    } cases[] = {
        {"", true},  // not a page: the native game and scripts
        {own(*s), true},
        {"http://localhost:" + port, false},  // the same machine by another name is another origin
        {"https://game.example", true},
        {"HTTPS://Game.Example:443", true},
        {"http://game.example", false},
        {"http://phone.lan:8443", true},
        {"http://phone.lan", false},
        {"https://evil.example", false},
        {"null", false},
        {own(*s) + ".evil.example", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.origin);
        SaveSocket ws(s->httpPort(), c.origin);
        EXPECT_EQ(ws.open(), c.opens) << ws.error();
        // The account does not exist, so the wrong-credentials reply shows that messages on the
        // opened socket reach the login code.
        if (c.opens)
            EXPECT_EQ(ws.request(loginRequest("x", "y")), reply::wrongCredentials(Op::Login));
        else
            EXPECT_NE(ws.error().find("(403)"), std::string::npos) << ws.error();
    }
    // A plain GET without the WebSocket handshake gets 426, Upgrade Required.
    EXPECT_EQ(webRequest(s->httpPort(), "GET", "/ws/save").status, 426);
}

TEST_F(BrowserTest, FetchesFromAllowedPagesGetCorsHeaders) {
    auto s = start({"--set", "web.allowed_origins=[\"https://game.example\"]"});
    const int port = s->httpPort();
    for (const char* target :
         {"/time", "/login?client_id=idle-game-local", "/playtime?client_id=idle-game-local&user_id=u"}) {
        SCOPED_TRACE(target);
        for (const std::string& origin : {own(*s), std::string("https://game.example")}) {
            WebReply r = webRequest(port, "GET", target, {"Origin: " + origin});
            EXPECT_EQ(r.status, 200);
            // The reply names the asking origin and not a wildcard, so it differs from page to
            // page. Vary: Origin tells caches not to hand one page's reply to another.
            EXPECT_EQ(r.header("access-control-allow-origin"), origin);
            EXPECT_EQ(r.header("vary"), "Origin");
        }
        WebReply other = webRequest(port, "GET", target, {"Origin: https://evil.example"});
        EXPECT_EQ(other.status, 200);  // answered, but the browser keeps the reply from that page
        EXPECT_FALSE(other.has("access-control-allow-origin"));
        // Without an Origin header there is no page to allow, so the header is left out.
        EXPECT_FALSE(webRequest(port, "GET", target).has("access-control-allow-origin"));
    }
    // Server internals are not for pages.
    EXPECT_FALSE(
        webRequest(port, "GET", "/metrics", {"Origin: " + own(*s)}).has("access-control-allow-origin"));

    // This is the preflight a browser sends before a fetch with unusual headers. The reply has no
    // body, lists the methods the port allows and repeats the headers that were asked for.
    WebReply pre = webRequest(port, "OPTIONS", "/time",
                              {"Origin: https://game.example", "Access-Control-Request-Method: GET",
                               "Access-Control-Request-Headers: cache-control, x-trace"});
    EXPECT_EQ(pre.status, 204);
    EXPECT_EQ(pre.header("access-control-allow-origin"), "https://game.example");
    EXPECT_EQ(pre.header("access-control-allow-methods"), "GET, HEAD");
    EXPECT_EQ(pre.header("access-control-allow-headers"), "cache-control, x-trace");
    // A preflight from a foreign origin, or from none, gets 403. /metrics answers 405 even to an
    // allowed origin, as it takes no preflight at all.
    EXPECT_EQ(webRequest(port, "OPTIONS", "/time", {"Origin: https://evil.example"}).status, 403);
    EXPECT_EQ(webRequest(port, "OPTIONS", "/time").status, 403);
    EXPECT_EQ(webRequest(port, "OPTIONS", "/metrics", {"Origin: https://game.example"}).status, 405);
}

}  // namespace
