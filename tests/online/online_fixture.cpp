/*
 * Runs the real service and game programs as child processes and gives the tests plain calls to
 * drive them. Services starts the server on free ports and learns them from its log; pointAt turns
 * those ports into settings that Game passes to the game, while pointNowhere gives settings that
 * lead to a closed port. Each Game call sends one JSON request and reads its reply, and time in
 * the game moves on by steps. ScriptedPeer is a small TCP server in a thread that sends the bytes
 * a test prescribes. A test has to check ready() before it uses the ports of Services.
 */
#include "tests/online/online_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "platform/gcc_warnings.h"

namespace onlinetest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Services::Services(std::vector<std::string> sets) {
    std::vector<std::string> args = {IDLE_SERVICES_BIN,
                                     "--data-dir",
                                     dir_.path,
                                     "--set",
                                     "listen.save=127.0.0.1:0",
                                     "--set",
                                     "listen.http=127.0.0.1:0",
                                     "--set",
                                     "security.argon2_opslimit=1",
                                     "--set",
                                     "security.argon2_memlimit_kib=64",
                                     "--set",
                                     "limits.requests_per_minute=100000"};
    // The test's own settings come after the defaults above, each behind its own --set.
    for (auto& s : sets) {
        args.push_back("--set");
        args.push_back(s);
    }
    const std::string logPath = dir_.file("services.log");
    pid_ = fork();
    if (pid_ == 0) {
        // The kernel kills the service when the parent goes away, so a crashed test leaves no
        // server running.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            // Both output streams go to the log file, which is where the parent looks for the
            // ports.
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit leaves at once, without running the exit handlers
        // copied from the test process.
        _exit(127);
    }
    static const std::regex save(R"(cloud save: listening on [^ ]+:(\d+))"),
        http(R"(http: listening on [^ ]+:(\d+))");
    const auto end = Clock::now() + 15s;
    // The ports are the kernel's choice, so the log is read again every 10 ms until both are
    // known. After 15 seconds the constructor returns all the same, and ready() tells the caller.
    while (Clock::now() < end && !ready()) {
        const std::string text = log();
        std::smatch m;
        if (std::regex_search(text, m, save)) savePort_ = std::stoi(m[1]);
        if (std::regex_search(text, m, http)) httpPort_ = std::stoi(m[1]);
        std::this_thread::sleep_for(10ms);
    }
}

Services::~Services() {
    // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // 500 waits of 10 ms give the service five seconds to end by itself. After that it is killed,
    // and the last waitpid collects it so that no zombie stays behind.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(10ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string Services::log() const {
    return apptest::readFile(dir_.file("services.log"));
}

// The socket is bound to a free port but never listens, and it is closed before the number is
// returned, so a connection to that port is refused.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

std::vector<std::string> pointAt(const Services& s) {
    return {"--set", "online.time_url=" + s.http() + "/time", "--set", "online.services_url=" + s.http(),
            "--set", "online.save_server=" + s.save()};
}

std::vector<std::string> pointNowhere() {
    const std::string port = std::to_string(closedPort());
    return {"--set", "online.time_url=http://127.0.0.1:" + port + "/time",
            "--set", "online.services_url=http://127.0.0.1:" + port,
            "--set", "online.save_server=127.0.0.1:" + port};
}

Game::Game(const std::string& dataDir, const std::string& clock, std::vector<std::string> extra,
           bool mainScene)
    : game_([&] {
          std::vector<std::string> a{"--headless", "--data-dir", dataDir, "--seed", "42", "--clock", clock};
          if (mainScene) a.insert(a.end(), {"--scene", "SampleScene"});
          a.insert(a.end(), extra.begin(), extra.end());
          return a;
      }()) {}

void Game::step(int n) {
    json r = req({{"op", "step"}, {"n", n}});
    // An ASSERT in a helper leaves only the helper. The test is marked as failed, but its next
    // line still runs.
    ASSERT_EQ(r.value("ok", false), true) << r.dump() << game_.errorText();
}

void Game::click(const std::string& path) {
    json r = req({{"op", "click"}, {"path", path}});
    ASSERT_EQ(r.value("ok", false), true) << path << ": " << r.dump();
}

bool Game::clickRefused(const std::string& path) {
    // The default is true, so a reply without "ok" does not pass for a refusal.
    return req({{"op", "click"}, {"path", path}}).value("ok", true) == false;
}

void Game::input(const std::string& path, const std::string& text) {
    json r = req({{"op", "input"}, {"path", path}, {"text", text}});
    ASSERT_EQ(r.value("ok", false), true) << path << ": " << r.dump();
}

void Game::set(const std::string& field, const json& value) {
    json r = req({{"op", "set"}, {"field", field}, {"value", value}});
    ASSERT_EQ(r.value("ok", false), true) << field << ": " << r.dump();
}

// A failed request gives the whole reply in angle brackets, so a comparison that fails shows the
// reason.
std::string Game::text(const std::string& path) {
    json r = req({{"op", "text"}, {"path", path}});
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    return r.value("ok", false) ? r["text"].get<std::string>() : "<" + r.dump() + ">";
    IDLE_GCC_FALSE_WARNING_END
}

bool Game::shown(const std::string& path) {
    // The node's own name, found among the active nodes.
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // The game looks nodes up by name alone and several may share one, so the full path is
    // compared below. For "a/b/c" it asks for "c".
    json r = req({{"op", "find"}, {"name", name}});
    for (auto& p : r.value("paths", json::array()))
        if (p == path) return true;
    return false;
}

json Game::record() {
    json r = req({{"op", "record"}});
    if (!r.value("ok", false)) return json();
    // The record travels as a string inside the reply, so it is parsed a second time. A refused
    // request gives a null value.
    return json::parse(r["record"].get<std::string>());
}

bool Game::stepUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        // Checked before the step, so a condition that already holds costs no game time.
        if (done()) return true;
        step(1);
        // Servers answer in real time, however fast the game is stepped, so each round leaves them
        // a moment.
        std::this_thread::sleep_for(2ms);
    }
    return done();
}

std::string Game::awaitText(const std::string& path, int timeoutMs) {
    std::string t;
    // t keeps the last text read, so a timeout returns an empty string.
    stepUntil([&] { return !(t = text(path)).empty(); }, timeoutMs);
    return t;
}

void Game::quit() {
    req({{"op", "quit"}});
    EXPECT_EQ(game_.wait(), 0) << game_.errorText();
}

ScriptedPeer::ScriptedPeer(std::string requestEnd) : requestEnd_(std::move(requestEnd)) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 8);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, when the socket is listening and the port is known.
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string req;
            char buf[4096];
            const auto end = Clock::now() + 5s;
            // The end mark is sought in everything received so far, so it is found even when split
            // over two reads. After five seconds the script is sent without it.
            while (req.find(requestEnd_) == std::string::npos && Clock::now() < end) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 50) <= 0) continue;
                ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, size_t(n));
            }
            std::vector<std::string> pieces;
            int pause;
            {
                // The script is copied under the lock and sent without it, so answer() never has
                // to wait through the pauses.
                std::lock_guard lock(mutex_);
                pieces = pieces_;
                pause = pause_;
            }
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (i) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
                (void)send(c, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
            }
            // Ends the stream after the last piece, which is how a client without a length knows
            // that the reply is complete.
            shutdown(c, SHUT_WR);
            close(c);
            ++served_;
        }
    });
}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    // The thread polls listen_, so it has to be finished before the socket is closed.
    thread_.join();
    close(listen_);
}

void ScriptedPeer::answer(std::vector<std::string> pieces, int pauseMs) {
    std::lock_guard lock(mutex_);
    pieces_ = std::move(pieces);
    pause_ = pauseMs;
}

// The cuts are offsets from the start, in rising order and within the string, and give one piece
// more than there are cuts: "abcdef" at 1 and 3 gives "a", "bc" and "def".
std::vector<std::string> splitAt(const std::string& s, std::vector<size_t> cuts) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t c : cuts) {
        out.push_back(s.substr(from, c - from));
        from = c;
    }
    out.push_back(s.substr(from));
    return out;
}

// Works on a copy, so the caller's record keeps the field. The presence time moves with the clock
// and would make otherwise equal records differ.
json withoutPresence(json record) {
    record.erase("存档时间");
    return record;
}

}  // namespace onlinetest
