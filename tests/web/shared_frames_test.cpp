// The stream every tab gets, compressed once: tabs that join at different points, a message for one
// tab between shared ones, and a tab left out of one, each read by a real WebSocket client that keeps
// its inflater's window from message to message as a browser does.
#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/web_server.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using app::web::SessionId;

class SharedFramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::web::ServerOptions o;
        o.port = 0;
        o.token = "t";
        o.quietBeforePing = std::chrono::milliseconds(300);
        std::string err;
        ASSERT_TRUE(server.start(o, &err)) << err;
    }
    // A tab that has shaken hands, by the id the server gave it.
    struct Tab {
        net::io_context ioc;
        websocket::stream<beast::tcp_stream> ws{ioc};
        SessionId id = 0;
        std::string read(beast::error_code& ec) {
            beast::flat_buffer buf;
            ws.read(buf, ec);
            return beast::buffers_to_string(buf.data());
        }
    };
    std::unique_ptr<Tab> open() {
        auto tab = std::make_unique<Tab>();
        beast::get_lowest_layer(tab->ws).connect({net::ip::make_address("127.0.0.1"), server.port()});
        websocket::permessage_deflate pmd;
        pmd.client_enable = true;
        tab->ws.set_option(pmd);
        const std::string origin = "http://127.0.0.1:" + std::to_string(server.port());
        tab->ws.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
        tab->ws.handshake("127.0.0.1", "/ws?t=t");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (tab->id == 0 && std::chrono::steady_clock::now() < end) {
            app::web::Inbound in = server.take();
            if (!in.opened.empty()) tab->id = in.opened.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_NE(tab->id, 0u);
        return tab;
    }
    // A frame's changes: repeating keys, changing figures, about a kilobyte.
    static std::string diff(int n) {
        std::string s = R"({"v":1,"t":"diff","ops":[)";
        for (int i = 0; i < 30; ++i)
            s += (i ? "," : "") + std::string(R"(["set",)") + std::to_string(100 + i) +
                 R"(,{"tx":{"t":"伤害 )" + std::to_string((n * 7919 + i * 104729) % 1000003) + R"("}}])";
        return s + "]}";
    }
    static std::string tree(int size) {
        std::string s = R"({"v":1,"t":"full","nodes":[)";
        for (int i = 0; int(s.size()) < size; ++i)
            s += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + "}";
        return s + "]}";
    }
    void shared(const std::vector<Tab*>& to, const std::string& msg) {
        std::vector<SessionId> ids;
        for (Tab* t : to) ids.push_back(t->id);
        server.sendShared(ids, std::make_shared<const std::string>(msg));
    }
    void alone(Tab& t, const std::string& msg) {
        server.send({t.id}, std::make_shared<const std::string>(msg));
    }

    app::web::Server server;
};

TEST_F(SharedFramesTest, EveryTabReadsEveryMessageWhereverItJoined) {
    auto first = open();
    alone(*first, tree(40000));
    std::vector<std::string> wantFirst = {tree(40000)}, wantLater;
    std::unique_ptr<Tab> later;
    for (int n = 0; n < 160; ++n) {
        if (n == 50) {
            // Joins with a tree larger than the window, well after the first took the shared frames.
            later = open();
            alone(*later, tree(40000));
            wantLater.push_back(tree(40000));
        }
        if (n == 120) {
            alone(*first, "{\"v\":1,\"t\":\"solo\"}");
            wantFirst.push_back("{\"v\":1,\"t\":\"solo\"}");
        }
        std::vector<Tab*> to = {first.get()};
        if (later) to.push_back(later.get());
        shared(to, diff(n));
        for (Tab* t : to) (t == first.get() ? wantFirst : wantLater).push_back(diff(n));
    }
    for (auto [tab, want] : {std::pair{first.get(), &wantFirst}, std::pair{later.get(), &wantLater}})
        for (size_t i = 0; i < want->size(); ++i) {
            beast::error_code ec;
            ASSERT_EQ(tab->read(ec), (*want)[i])
                << "message " << i << " of tab " << tab->id << ": " << ec.message();
        }
}

TEST_F(SharedFramesTest, ATabLeftOutOfTheStreamIsClosedRatherThanSentWhatItCannotRead) {
    auto left = open();
    auto kept = open();
    for (Tab* t : {left.get(), kept.get()}) alone(*t, tree(1000));
    for (int n = 0; n < 80; ++n) shared({left.get(), kept.get()}, diff(n));
    shared({kept.get()}, diff(80));
    shared({left.get(), kept.get()}, diff(81));
    // It reads the stream as it was up to the gap, or the end, never a message it cannot read.
    beast::error_code ec;
    int read = 0;
    for (; read < 82; ++read) {
        std::string got = left->read(ec);
        if (ec) break;
        ASSERT_EQ(got, read == 0 ? tree(1000) : diff(read - 1)) << "message " << read;
    }
    EXPECT_TRUE(ec) << "after the gap the tab is closed";
    EXPECT_LE(read, 81);
    beast::error_code keptEc;
    std::string last;
    for (int i = 0; i < 83 && !keptEc; ++i) last = kept->read(keptEc);
    EXPECT_EQ(last, diff(81)) << keptEc.message();
}

// The keep-alive is the server's own, frames past the library or not: a tab that answers its pings
// stays, one that answers nothing is closed after two quiet spells.
TEST_F(SharedFramesTest, ASilentTabIsPingedAndClosedWhenItNeverAnswers) {
    auto live = open();
    auto dead = open();
    std::atomic<bool> reading = true;
    // Reading is what answers a ping; the tab never sends anything of its own.
    std::thread reader([&] {
        while (reading) {
            beast::error_code ec;
            live->read(ec);
            if (ec) return;
        }
    });
    std::vector<SessionId> closed;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (closed.empty() && std::chrono::steady_clock::now() < end) {
        app::web::Inbound in = server.take();
        closed.insert(closed.end(), in.closed.begin(), in.closed.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(closed, std::vector<SessionId>{dead->id});
    reading = false;
    server.sendShared({live->id}, std::make_shared<const std::string>("{}"));
    reader.join();
}

}  // namespace
