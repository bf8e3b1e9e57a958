// The web view over real sockets: files, the WebSocket's checks, the tree on connect, input by node id
// and what a dropped or misbehaving tab leaves behind.
#include <sys/stat.h>
#include <unistd.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/web_server.h"
#include "app/web_test_scene.h"
#include "app/web_view.h"
#include "shell/display_settings.h"
#include "tests/web/http_get.h"
#include "tests/web/web_fixture.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

// ---- Pure request checks ---------------------------------------------------------------------

TEST(Origin, OnlyThisServerAsABrowserReachesIt) {
    struct Row {
        const char* origin;
        const char* listen;
        bool allowed;
    };
    const Row kRows[] = {
        {"http://127.0.0.1:8080", "127.0.0.1", true},
        {"http://localhost:8080", "127.0.0.1", true},
        {"http://[::1]:8080", "127.0.0.1", true},
        {"HTTP://LOCALHOST:8080", "127.0.0.1", true},
        {"http://127.0.0.1:8081", "127.0.0.1", false},  // another port: another site
        {"http://127.0.0.1", "127.0.0.1", false},
        {"http://evil.example:8080", "127.0.0.1", false},
        {"http://localhost.evil.example:8080", "127.0.0.1", false},
        {"http://192.168.1.5:8080", "127.0.0.1", false},
        {"null", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"file://", "127.0.0.1", false},
        {"http://127.0.0.1:8080/path", "127.0.0.1", false},
        {"http://127.0.0.1:99999", "127.0.0.1", false},
        {"http://192.168.1.5:8080", "0.0.0.0", true},  // a phone on the network
        {"http://10.0.0.2:8080", "0.0.0.0", true},
        {"http://rebound.example:8080", "0.0.0.0", false},
        {"http://192.168.1.5:8080", "192.168.1.5", true},
        {"http://192.168.1.6:8080", "192.168.1.5", false},
    };
    for (const Row& r : kRows)
        EXPECT_EQ(app::web::originAllowed(r.origin, r.listen, 8080), r.allowed)
            << r.origin << " on " << r.listen;
}

TEST(Files, TargetsStayInsideTheServedFolders) {
    struct Row {
        const char* target;
        const char* file;  // nullptr: refused
    };
    // W and A are bare names for the web and assets folders, so only the mapping from text to path
    // is tested here. The query and fragment are cut off, percent escapes are decoded before the
    // checks (%2e%2e is .., and %E4%B8%AD is the three UTF-8 bytes of 中), and a plus stays a plus.
    // /about gains .html. A zero byte, an escape that is not hex and a target without a leading
    // slash are refused.
    const Row kRows[] = {
        {"/", "W/index.html"},
        {"/?t=abc", "W/index.html"},
        {"/about", "W/about.html"},
        {"/js/main.js", "W/js/main.js"},
        {"/style.css#x", "W/style.css"},
        {"/assets/sprites.json", "A/sprites.json"},
        {"/%E4%B8%AD.png", "W/中.png"},
        {"/a+b.js", "W/a+b.js"},
        {"/../secret.txt", nullptr},
        {"/js/../../secret.txt", nullptr},
        {"/%2e%2e/secret.txt", nullptr},
        {"/js/%2E%2E/%2E%2E/secret.txt", nullptr},
        {"/.git/config.txt", nullptr},
        {"/js//main.js", nullptr},
        {"/js\\main.js", nullptr},
        {"/node_modules/playwright-core/index.js", nullptr},
        {"/tests/browser.test.mjs", nullptr},
        {"/package.json", nullptr},
        {"/main.cpp", nullptr},
        {"/assets", nullptr},
        {"/%00.js", nullptr},
        {"/%zz.js", nullptr},
        {"relative.js", nullptr},
    };
    for (const Row& r : kRows) {
        auto f = app::web::fileForTarget(r.target, "W", "A");
        // The refusal branch reads *f only when the expectation fails, which is just when f holds
        // a path.
        if (r.file)
            EXPECT_EQ(f.value_or("(refused)"), r.file) << r.target;
        else
            EXPECT_FALSE(f) << r.target << " gave " << *f;
    }
}

// A served folder with links in it: whatever a link names is served only when its real location lies
// inside the folder it is served from.
TEST(Files, LinksOutOfTheServedFoldersAreNotFollowed) {
    namespace fs = std::filesystem;
    // mkdtemp writes the chosen name over the Xs, so this must be a writable array.
    char tmpl[] = "/tmp/idle-web-links-XXXXXX";
    const fs::path top = mkdtemp(tmpl);
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the server reads it.
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
    fs::create_directories(top / "web" / "js");
    fs::create_directories(top / "assets");
    fs::create_directories(top / "outside");
    write(top / "web" / "index.html", "<html>page</html>");
    write(top / "web" / "js" / "main.js", "main");
    write(top / "assets" / "sprites.json", "{}");
    write(top / "outside" / "secret.txt", "secret");
    write(top / "outside" / "secret.json", "{\"secret\":1}");
    fs::create_symlink(top / "outside" / "secret.txt", top / "web" / "leak.txt");
    // A relative link starts from the folder that holds it: web/js/../../outside is the outside
    // folder beside web.
    fs::create_symlink("../../outside/secret.txt", top / "web" / "js" / "relative.txt");
    // Here the link is a folder on the way, and secret.txt below it is an ordinary file, so
    // looking only at the last part of the path would miss it.
    fs::create_directory_symlink(top / "outside", top / "web" / "sub");
    fs::create_symlink(top / "outside" / "secret.json", top / "assets" / "leak.json");
    fs::create_symlink(top / "web" / "js" / "main.js", top / "web" / "alias.js");  // stays inside
    // Served through a link to the folder itself: its real location is the root.
    fs::create_directory_symlink(top / "web", top / "web-link");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hold the request.
    ASSERT_EQ(::mkfifo((top / "web" / "pipe.txt").c_str(), 0600), 0);
    // A folder whose name ends like a served file passes any check made on the name alone.
    fs::create_directory(top / "web" / "folder.txt");

    app::web::Server server;
    app::web::ServerOptions o;
    // Port 0 lets the system pick a free one; server.port() gives it after start.
    o.port = 0;
    // The root itself is reached through a link, so both it and the file must be resolved before
    // they are compared, or nothing would seem to lie inside.
    o.webRoot = (top / "web-link").string();
    o.assetsRoot = (top / "assets").string();
    // The plain file requests below carry no token and are still answered.
    o.token = "t";
    std::string err;
    ASSERT_TRUE(server.start(o, &err)) << err;
    auto get = [&](const std::string& target) { return webtest::httpGet(server.port(), target); };
    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/", 200},
        {"/js/main.js", 200},
        {"/alias.js", 200},
        {"/assets/sprites.json", 200},
        {"/leak.txt", 404},
        {"/js/relative.txt", 404},
        {"/sub/secret.txt", 404},
        {"/assets/leak.json", 404},
        {"/pipe.txt", 404},  // answered at once, not held by the pipe
        {"/folder.txt", 404},
    };
    for (const Case& c : cases) {
        auto res = get(c.target);
        EXPECT_EQ(res.result_int(), c.status) << c.target;
        // Both files outside contain the word secret, so this also catches content that slips into
        // an error reply.
        EXPECT_EQ(res.body().find("secret"), std::string::npos) << c.target;
    }
    server.stop();
    fs::remove_all(top);
}

TEST(Query, ReadsOneParameter) {
    EXPECT_EQ(app::web::queryParam("/ws?t=abc", "t").value_or("-"), "abc");
    EXPECT_EQ(app::web::queryParam("/ws?x=1&t=a%20b", "t").value_or("-"), "a b");
    EXPECT_FALSE(app::web::queryParam("/ws?tt=abc", "t"));
    EXPECT_FALSE(app::web::queryParam("/ws", "t"));
    EXPECT_TRUE(app::web::sameSecret("abc", "abc"));
    EXPECT_FALSE(app::web::sameSecret("abc", "abd"));
    // A matching beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(app::web::sameSecret("abc", "abcd"));
}

// ---- The whole web view ----------------------------------------------------------------------

constexpr auto kWait = std::chrono::seconds(10);

// Runs a real web view on the engine fixture. The server answers on its own thread, while the game
// and pump() advance here through tick(), so a test that waits for an effect has to keep ticking,
// through until() or a Tab's reading methods.
class WebViewTest : public webtest::EngineFixture {
  public:
    void SetUp() override {
        EngineFixture::SetUp();
        app::registerWebTestScene(engine());
        engine().loadScene(app::kWebTestScene);
        frame();
        app::WebViewOptions o;
        o.listen = "127.0.0.1:0";
        o.webRoot = std::string(IDLE_SOURCE_DIR) + "/web";
        o.assetsRoot = std::string(IDLE_SOURCE_DIR) + "/assets";
        o.token = "test-token";
        view = std::make_unique<app::WebView>(engine(), o);
        std::string err;
        ASSERT_TRUE(view->start(&err)) << err;
        std::string addr = view->address();
        auto colon = addr.find(':', 7);
        port = uint16_t(std::stoi(addr.substr(colon + 1)));
        ASSERT_EQ(addr, "http://127.0.0.1:" + std::to_string(port) + "/?t=test-token");
    }
    void TearDown() override {
        // The view was built on the engine, so it goes before the engine does.
        view.reset();
        EngineFixture::TearDown();
    }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port); }
    // A frame of the real-time host: the game runs, then the web view pumps.
    void tick() {
        frame();
        view->pump();
    }
    // The path must exist, as the result of find is used without a check.
    plat::NodeId idOf(const char* path) { return engine().find(path)->id(); }
    // Runs frames until the condition holds; the server thread answers in its own time.
    bool until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + kWait;
        // Checked before the first tick, so a condition that already holds costs no frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Reads the label in the game itself, so it shows that a click arrived without needing any tab
    // to be told.
    bool clicksRead(const char* want) {
        return until([&] { return engine().find("WebTest/点击次数")->text()->text() == want; });
    }

    std::unique_ptr<app::WebView> view;
    uint16_t port = 0;
};

// One browser tab, driven synchronously; the test pumps the game while it waits.
class Tab {
  public:
    explicit Tab(WebViewTest& t) : test_(t), ws_(ioc_) {}
    // Empty when the handshake went through, else what failed.
    std::string open(const std::string& token, const std::string& origin) {
        beast::error_code ec;
        tcp::endpoint ep(net::ip::make_address("127.0.0.1"), test_.port);
        beast::get_lowest_layer(ws_).connect(ep, ec);
        if (ec) return ec.message();
        websocket::permessage_deflate pmd;
        pmd.client_enable = true;
        ws_.set_option(pmd);
        // Runs while the handshake request is built. An empty origin leaves the header out, as a
        // client other than a browser might.
        ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
            if (!origin.empty()) req.set(http::field::origin, origin);
        }));
        // The handshake's answer waits for nothing on the main thread, so no pumping is needed.
        websocket::response_type res;
        ws_.handshake(res, "127.0.0.1", "/ws?t=" + token, ec);
        // Adds the HTTP status, so a refused upgrade reads as (403) and tests can look for that
        // number.
        if (ec) return ec.message() + " (" + std::to_string(res.result_int()) + ")";
        return {};
    }
    // The next message, pumping the game until it comes.
    std::optional<json> next() {
        auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end) {
            test_.tick();
            beast::error_code ec;
            // The read below blocks, so it is held back while nothing is waiting; until then the
            // loop keeps ticking the game that has to produce the message.
            if (beast::get_lowest_layer(ws_).socket().available(ec) > 0 || ws_.is_message_done() == false) {
                beast::flat_buffer buf;
                ws_.read(buf, ec);
                // A failed read and a timeout look the same to the caller: no message.
                if (ec) return std::nullopt;
                return json::parse(beast::buffers_to_string(buf.data()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    // Messages until one changes the text at `path` to `want`.
    bool waitForText(app::web::TreeModel& model, plat::NodeId id, const std::string& want) {
        // The model must already hold the full tree. Each message is applied in order, since a
        // diff only makes sense on top of the ones before it.
        for (int i = 0; i < 50; ++i) {
            auto m = next();
            if (!m) return false;
            std::string why;
            EXPECT_TRUE(model.apply(*m, &why)) << why;
            const auto* n = model.find(id);
            if (n && n->text && n->text->text == want) return true;
        }
        return false;
    }
    // Has no error code, so a failed write throws and fails the test.
    void send(const std::string& text) { ws_.write(net::buffer(text)); }
    void close() {
        beast::error_code ec;
        ws_.close(websocket::close_code::normal, ec);
    }
    bool dropped() {
        // Pumps a little while reading; a closed connection shows as an error.
        auto end = std::chrono::steady_clock::now() + kWait;
        while (std::chrono::steady_clock::now() < end) {
            test_.tick();
            beast::error_code ec;
            if (beast::get_lowest_layer(ws_).socket().available(ec) > 0 || ec) {
                beast::flat_buffer buf;
                // Messages sent before the drop are read and thrown away; only a failing read
                // counts as dropped.
                ws_.read(buf, ec);
                if (ec) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

  private:
    WebViewTest& test_;
    // Declared before ws_, which is built on it and must be destroyed first.
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
};

std::string click(plat::NodeId id) {
    return R"({"v":1,"t":"click","id":)" + std::to_string(id) + "}";
}

TEST_F(WebViewTest, ATabGetsTheTreeThenOnlyChangesAndItsClicksReachTheGame) {
    Tab tab(*this);
    ASSERT_EQ(tab.open("test-token", origin()), "");
    auto full = tab.next();
    ASSERT_TRUE(full);
    EXPECT_EQ((*full)["v"], 1);
    EXPECT_EQ((*full)["t"], "full");
    app::web::TreeModel model;
    std::string why;
    ASSERT_TRUE(model.apply(*full, &why)) << why;
    // An empty string means no difference between the tab's copy and the game's tree.
    EXPECT_EQ(model.differenceFrom(app::web::TreeModel::capture(root())), "");

    tab.send(click(idOf("WebTest/计数按钮")));
    ASSERT_TRUE(tab.waitForText(model, idOf("WebTest/点击次数"), "点击次数：1"));
    EXPECT_EQ(engine().find("WebTest/点击次数")->text()->text(), "点击次数：1");
    tick();
    EXPECT_EQ(model.differenceFrom(app::web::TreeModel::capture(root())), "");
}

TEST_F(WebViewTest, TheTextSizeSettingReachesEveryTabOnceAndEveryNewTabWithItsTree) {
    Tab tab(*this);
    ASSERT_EQ(tab.open("test-token", origin()), "");
    auto full = tab.next();
    ASSERT_TRUE(full);
    EXPECT_FALSE(full->contains("view")) << "the designed size goes without saying";
    // Setting 1 reaches the tabs as a ts of 115.
    engine().settings().set(game::k文字大小, 1);
    auto change = tab.next();
    ASSERT_TRUE(change);
    EXPECT_EQ((*change)["t"], "diff");
    EXPECT_EQ((*change)["view"], json({{"ts", 115}}));
    // Told once: the next change of the tree comes without it.
    tab.send(click(idOf("WebTest/计数按钮")));
    auto later = tab.next();
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->contains("view"));
    Tab fresh(*this);
    ASSERT_EQ(fresh.open("test-token", origin()), "");
    auto again = fresh.next();
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)["view"], json({{"ts", 115}}));
}

TEST_F(WebViewTest, AWrongTokenOrOriginIsRefused) {
    struct Row {
        std::string token, origin;
    };
    // Each row spoils one of the two, token or origin, and keeps the other right, so each check is
    // tried alone.
    const Row kRows[] = {
        {"wrong-token", origin()},
        {"", origin()},
        {"test-token", "http://evil.example:" + std::to_string(port)},
        {"test-token", "http://127.0.0.1:1"},
        {"test-token", ""},
    };
    for (const Row& r : kRows) {
        Tab tab(*this);
        std::string err = tab.open(r.token, r.origin);
        EXPECT_NE(err.find("403"), std::string::npos) << r.token << " " << r.origin << ": " << err;
    }
    tick();
    EXPECT_FALSE(engine().tracking());
}

TEST_F(WebViewTest, BadMessagesAreIgnoredAndChangeNothing) {
    Tab tab(*this);
    ASSERT_EQ(tab.open("test-token", origin()), "");
    ASSERT_TRUE(tab.next());
    // The first three fail as messages; the clicks parse well and must be stopped by the state of
    // the game or by a missing node. The last holds a lone half of a surrogate pair, which has no
    // valid UTF-8 form.
    const std::string kBad[] = {
        "not json",
        R"({"v":99,"t":"click","id":1})",
        R"({"v":1,"t":"selfdestruct"})",
        click(idOf("WebTest/灰色按钮")),
        click(idOf("WebTest/半透明组/无效按钮")),
        click(987654321),
        R"({"v":1,"t":"input","id":)" + std::to_string(idOf("WebTest/输入框")) + R"(,"text":"\ud800"})",
    };
    for (const std::string& m : kBad) tab.send(m);
    // A marker sent last: once the game has it, every earlier message has been handled.
    tab.send(R"({"v":1,"t":"toggle","id":)" + std::to_string(idOf("WebTest/开关")) + R"(,"on":true})");
    ASSERT_TRUE(until([&] { return engine().find("WebTest/开关")->toggle()->isOn(); }));
    EXPECT_EQ(engine().find("WebTest/点击次数")->text()->text(), "点击次数：0");
    EXPECT_EQ(engine().find("WebTest/输入框")->inputField()->text(), "");
    // The tab is still served.
    tab.send(click(idOf("WebTest/计数按钮")));
    EXPECT_TRUE(clicksRead("点击次数：1"));
}

TEST_F(WebViewTest, AnOversizedMessageClosesOnlyThatTab) {
    Tab tab(*this), other(*this);
    ASSERT_EQ(tab.open("test-token", origin()), "");
    ASSERT_EQ(other.open("test-token", origin()), "");
    ASSERT_TRUE(tab.next());
    ASSERT_TRUE(other.next());
    tab.send(R"({"v":1,"t":"input","id":1,"text":")" + std::string(20000, 'x') + "\"}");
    EXPECT_TRUE(tab.dropped());
    EXPECT_EQ(engine().find("WebTest/点击次数")->text()->text(), "点击次数：0");
    other.send(click(idOf("WebTest/计数按钮")));
    app::web::TreeModel model;
    // The full tree sent to other was read and dropped above, so the model starts from an equal
    // one captured here, before any tick lets the click through.
    ASSERT_TRUE(
        model.apply(json::parse(app::web::fullMessage(app::web::TreeModel::capture(root()), {})), nullptr));
    EXPECT_TRUE(other.waitForText(model, idOf("WebTest/点击次数"), "点击次数：1"));
}

TEST_F(WebViewTest, AReconnectingTabGetsTheWholeTreeAgain) {
    {
        Tab first(*this);
        ASSERT_EQ(first.open("test-token", origin()), "");
        ASSERT_TRUE(first.next());
        first.send(click(idOf("WebTest/计数按钮")));
        // Waits on the game, not the tab, so the count has changed before the tab leaves.
        ASSERT_TRUE(clicksRead("点击次数：1"));
        first.close();
    }
    // Gives the view a few pumps to notice that the tab has gone.
    for (int i = 0; i < 5; ++i) tick();
    Tab again(*this);
    ASSERT_EQ(again.open("test-token", origin()), "");
    auto full = again.next();
    ASSERT_TRUE(full);
    EXPECT_EQ((*full)["t"], "full");
    app::web::TreeModel model;
    ASSERT_TRUE(model.apply(*full, nullptr));
    EXPECT_EQ(model.differenceFrom(app::web::TreeModel::capture(root())), "");
    EXPECT_EQ(model.find(idOf("WebTest/点击次数"))->text->text, "点击次数：1");
}

TEST_F(WebViewTest, ADroppedTabLetsGoOfItsHeldButton) {
    plat::Pointer* p = engine().find("WebTest/长按按钮")->pointer();
    {
        Tab tab(*this);
        ASSERT_EQ(tab.open("test-token", origin()), "");
        ASSERT_TRUE(tab.next());
        tab.send(R"({"v":1,"t":"down","id":)" + std::to_string(idOf("WebTest/长按按钮")) + "}");
        ASSERT_TRUE(until([&] { return p->held(); }));
    }  // the socket goes without a goodbye
    // No release message can come from a tab that is gone, so the view has to let go by itself.
    EXPECT_TRUE(until([&] { return !p->held(); }));
}

TEST_F(WebViewTest, ServesTheClientAndNothingElse) {
    auto get = [&](const std::string& target) { return webtest::httpGet(port, target); };
    auto index = get("/?t=test-token");
    EXPECT_EQ(index.result_int(), 200);
    EXPECT_NE(index.body().find("<html"), std::string::npos);
    EXPECT_EQ(index[http::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(get("/assets/sprites.json").result_int(), 200);
    EXPECT_EQ(get("/%2e%2e/CMakeLists.txt").result_int(), 404);
    EXPECT_EQ(get("/node_modules/@iconify-json/game-icons/icons.json").result_int(), 404);
    EXPECT_EQ(get("/icons/not-an-icon-name.svg").result_int(), 404);
    // %2f decodes to a slash, so here the icon name itself tries to climb a folder.
    EXPECT_EQ(get("/icons/..%2fx.svg").result_int(), 404);
}

}  // namespace
