// The real game in real time with its web view, under 1,500 idle connections to the web port from the
// same address as the player's tab: the tab keeps playing, a new tab still gets in, autosaves land, and
// the game holds few sockets, spends little CPU and writes a small log.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/web_protocol.h"
#include "tests/app/game_process.h"
#include "tests/web/http_get.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kIdle = 1500;
// The usual default: the game must hold out within it, as on a player's machine.
constexpr rlim_t kGameFiles = 1024;

// A browser tab: the tree as the messages build it, input sent by node id.
class Tab {
  public:
    Tab(uint16_t port, std::string token) : port_(port), token_(std::move(token)), ws_(ioc_) {}
    // Empty when connected and the whole tree has come, else what failed.
    std::string open() {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).expires_after(10s);
        beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port_), ec);
        if (ec) return "connect: " + ec.message();
        const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(http::field::origin, origin); }));
        ws_.handshake("127.0.0.1", "/ws?t=" + token_, ec);
        if (ec) return "handshake: " + ec.message();
        beast::get_lowest_layer(ws_).expires_never();
        return until([&] { return !model_.empty(); }, 10s) ? "" : "no tree";
    }
    // Reads what has come until `done` holds or the time is up.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            beast::error_code ec;
            if (beast::get_lowest_layer(ws_).socket().available(ec) == 0 && !ec) {
                std::this_thread::sleep_for(2ms);
                continue;
            }
            beast::flat_buffer buf;
            ws_.read(buf, ec);
            if (ec) return false;
            std::string why;
            if (!model_.apply(json::parse(beast::buffers_to_string(buf.data())), &why)) return false;
            ++messages_;
        }
        return true;
    }
    const app::web::NodeState* find(const std::string& path) const {
        const app::web::NodeState* n = model_.find(model_.root());
        std::istringstream parts(path);
        for (std::string part; n && std::getline(parts, part, '/');) {
            const app::web::NodeState* next = nullptr;
            for (plat::NodeId c : n->children)
                if (const auto* child = model_.find(c); child && child->name == part) next = child;
            n = next;
        }
        return n;
    }
    bool shown(const std::string& path) const {
        const auto* n = find(path);
        return n && n->active;
    }
    void click(const std::string& path) {
        const auto* n = find(path);
        ASSERT_NE(n, nullptr) << path;
        ws_.write(net::buffer(R"({"v":1,"t":"click","id":)" + std::to_string(n->id) + "}"));
    }
    size_t messages() const { return messages_; }

  private:
    uint16_t port_;
    std::string token_;
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
    app::web::TreeModel model_;
    size_t messages_ = 0;
};

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// CPU seconds the process has used.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

size_t openFiles(pid_t pid) {
    size_t n = 0;
    if (DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n - 2;  // "." and ".."
}

TEST(WebFlood, IdleConnectionsDoNotStallTheGame) {
    // Our own sockets need room: the idle ones and the tabs.
    rlimit lim{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < kIdle + 200)
        GTEST_SKIP() << "the descriptor limit " << lim.rlim_max << " leaves no room for the idle connections";

    apptest::TempDir dir;
    apptest::GameProcess g(
        {"--data-dir", dir.path, "--seed", "5", "--listen", "127.0.0.1:0", "--scene", "SampleScene"});
    rlimit gameLim{kGameFiles, lim.rlim_max};
    ASSERT_EQ(::prlimit(g.pid(), RLIMIT_NOFILE, &gameLim, nullptr), 0);
    if (lim.rlim_cur < kIdle + 200) {
        lim.rlim_cur =
            lim.rlim_max == RLIM_INFINITY ? rlim_t(kIdle + 200) : std::min<rlim_t>(lim.rlim_max, 4096);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lim), 0);
    }
    const std::string line = g.readLine();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(http://127\.0\.0\.1:(\d+)/\?t=([0-9A-Za-z_-]+))")))
        << line << "\n"
        << g.errorText();
    const uint16_t port = uint16_t(std::stoi(m[1]));
    const std::string token = m[2];

    Tab tab(port, token);
    ASSERT_EQ(tab.open(), "") << g.errorText();

    // The flood: connections that never send a byte, all from the tab's own address.
    std::vector<int> idle;
    idle.reserve(kIdle);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kIdle; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0) << "socket " << i;
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << "connect " << i;
        idle.push_back(fd);
    }
    const double cpuBefore = cpuSeconds(g.pid());
    const auto since = Clock::now();

    // The tab plays on: each round opens the auto-click offer and closes it again, and sees both.
    // Each save puts a fresh file in place; a freed inode number may come back, so changes are counted.
    ino_t lastSave = inodeOf(dir.file("Save.data"));
    int saves = 0;
    int rounds = 0;
    while (Clock::now() - since < 8s) {
        tab.click("背景/自动点击");
        ASSERT_TRUE(tab.until([&] { return tab.shown("背景/广告播放器/广告确定界面"); }, 5s))
            << "round " << rounds;
        tab.click("背景/广告播放器/广告确定界面/对话框/关闭按钮");
        ASSERT_TRUE(tab.until([&] { return !tab.shown("背景/广告播放器/广告确定界面"); }, 5s))
            << "round " << rounds;
        ++rounds;
        tab.until([] { return false; }, 200ms);  // keeps reading the frames meanwhile
        const ino_t now = inodeOf(dir.file("Save.data"));
        if (now != lastSave) ++saves;
        lastSave = now;
    }
    // A tab opened now still gets in, and so does the page itself.
    Tab late(port, token);
    EXPECT_EQ(late.open(), "");
    EXPECT_EQ(webtest::httpGet(port, "/").result_int(), 200);
    const double seconds = std::chrono::duration<double>(Clock::now() - since).count();
    const double cpu = (cpuSeconds(g.pid()) - cpuBefore) / seconds;
    const size_t files = openFiles(g.pid());

    RecordProperty("cpu_share", std::to_string(cpu));
    RecordProperty("open_files", std::to_string(files));
    RecordProperty("log_bytes", std::to_string(g.errorText().size()));
    EXPECT_GE(rounds, 5);
    EXPECT_GE(saves, 2) << "autosaves land every 3.02 s";
    EXPECT_LT(cpu, 0.20);
    EXPECT_LE(files, 200u) << "the caps bound the sockets held";
    EXPECT_LT(g.errorText().size(), size_t(1) << 20);
    EXPECT_EQ(g.errorText().find("accept failed"), std::string::npos) << "no descriptor ran out";

    for (int fd : idle) ::close(fd);
    g.kill(SIGTERM);
    EXPECT_EQ(g.wait(), 0) << g.errorText().substr(0, 4000);
}

}  // namespace
