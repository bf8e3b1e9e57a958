/*
 * Runs a game and a server as child processes, kills them at chosen moments and checks what their
 * files and later runs still hold. A KillTimer fires from its own thread while a Driver keeps
 * sending requests; the first null reply ends that Driver for good. Tests report each marker they
 * write to a Ledger, which must happen before the record of the next start goes to checkLoaded,
 * because that check accepts only markers in the range reported so far. Server and runAdmin both
 * fork and exec the same services binary, and talk() speaks to a running server over a plain
 * socket.
 */
#include "tests/consistency/kit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>

#include "online/cloud_protocol.h"
#include "platform/storage.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "tests/app/game_process.h"

namespace crashtest {

namespace {

using Clock = std::chrono::steady_clock;

// Requests keep going to a game that was just killed: its closed pipe must fail the write, not end the
// test process.
const bool kPipeIgnored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket
// never listens and is closed again, so connections to that port are refused at once instead of
// waiting for a timeout.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

int connectLocal(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

}  // namespace

// With work of 10000 and the default floor of 2000, the span is 15000 and the result lies in
// 0..14999, so about a third of the kills come after the measured end. Work of 1000 gives only
// 1500, so the floor applies. The floor must be positive if the work can measure 0, since the span
// is a divisor.
Micros killMoment(std::mt19937& rng, Micros work, Micros floor) {
    const int64_t span = std::max<int64_t>(floor.count(), work.count() * 3 / 2);
    return Micros(int64_t(rng() % uint64_t(span)));
}

void expectStraddled(const std::string& work, int notYet, int done) {
    if (kSanitized) return;
    EXPECT_GT(notYet, 0) << work << ": no kill came before it was done";
    EXPECT_GT(done, 0) << work << ": no kill came after it was done";
}

Micros since(Clock::time_point start) {
    return std::chrono::duration_cast<Micros>(Clock::now() - start);
}

// The child should be reaped only after this object is gone: until then its pid stays reserved,
// even if it has already died, and the signal cannot reach another process.
KillTimer::KillTimer(pid_t pid, Micros after) {
    (void)kPipeIgnored;
    // The deadline is taken before the thread exists, so the time the thread needs to start does
    // not delay the kill.
    const auto at = Clock::now() + after;
    thread_ = std::thread([pid, at] {
        std::this_thread::sleep_until(at);
        ::kill(pid, SIGKILL);
    });
}

KillTimer::~KillTimer() {
    thread_.join();
}

json Driver::request(const json& r) {
    if (!alive_) return json();
    json reply = game_.request(r, 15000);
    // Once cleared, alive_ stays false and later requests return null without touching the pipe,
    // so a test can make a chain of calls and look at alive() at the end.
    if (reply.is_null()) alive_ = false;
    return reply;
}

bool Driver::ok(const json& r) {
    json reply = request(r);
    if (reply.is_null()) return false;
    if (reply.value("ok", false) == true) return true;
    ADD_FAILURE() << r.dump() << " refused: " << reply.dump();
    return false;
}

// Unlike ok(), a refusal is not a test failure here: it gives nothing, just as a killed game does,
// and alive() tells the two apart.
std::optional<std::string> Driver::text(const std::string& path) {
    json reply = request({{"op", "text"}, {"path", path}});
    if (!reply.is_object() || reply.value("ok", false) != true) return std::nullopt;
    return reply["text"].get<std::string>();
}

std::optional<std::string> Driver::scene() {
    json reply = request({{"op", "scene"}});
    if (!reply.is_object() || reply.value("ok", false) != true) return std::nullopt;
    return reply["scene"].get<std::string>();
}

std::optional<json> Driver::record() {
    json reply = request({{"op", "record"}});
    if (!reply.is_object() || reply.value("ok", false) != true) return std::nullopt;
    // The record travels as JSON text inside the JSON reply, hence the second parse.
    return json::parse(reply["record"].get<std::string>());
}

bool quieten(Driver& d) {
    auto r = d.record();
    if (!r) return false;
    // The whole hero list is changed in a copy and sent back as one field, so a kill between the
    // two requests leaves the game's list as it was.
    json heroes = (*r)["角色"];
    for (auto& h : heroes) h["是否上阵"] = false;
    return d.set("角色", heroes);
}

std::vector<std::string> gameArgs(const std::string& dataDir, const std::string& saveServer, int seed) {
    const std::string nowhere = "127.0.0.1:" + std::to_string(closedPort());
    return {"--headless",
            "--data-dir",
            dataDir,
            "--seed",
            std::to_string(seed),
            "--clock",
            "2026-12-18T00:30:07",
            "--scene",
            "SampleScene",
            "--set",
            "online.time_url=http://" + nowhere + "/time",
            "--set",
            "online.services_url=http://" + nowhere,
            "--set",
            "online.save_server=" + (saveServer.empty() ? nowhere : saveServer)};
}

json comparable(const json& record) {
    json r = record;
    r.erase("存档时间");
    return r;
}

// `why` must not be null: the missing-file case writes to it directly.
std::optional<json> savedRecord(const std::string& path, std::string* why) {
    if (!std::filesystem::exists(path)) {
        *why = "missing";
        return std::nullopt;
    }
    auto r = game::decodeSave(apptest::readFile(path), why);
    if (!r) return std::nullopt;
    return json::parse(game::recordJson(*r));
}

std::string uploadText(const json& record) {
    game::基础 r;
    std::string why;
    // EXPECT does not return, so after a failed parse the caller still gets the text of whatever
    // `r` holds, with the test already marked as failed.
    EXPECT_TRUE(game::parseRecordJson(record.dump(), r, &why)) << why;
    return game::saveJson(r);
}

void expectFilesLoad(const std::string& dir) {
    namespace fs = std::filesystem;
    for (const char* name : {"Save.data", "Save.data1", "Save.data.before-download"}) {
        const std::string path = dir + "/" + name;
        if (!fs::exists(path)) {
            if (std::string(name) == "Save.data") ADD_FAILURE() << "Save.data is gone";
            continue;
        }
        std::string why;
        EXPECT_TRUE(savedRecord(path, &why)) << name << " does not load: " << why;
    }
    for (const char* name : {"settings.json", "credentials.json"}) {
        const std::string path = dir + "/" + name;
        if (!fs::exists(path)) continue;
        // With exceptions turned off, broken text parses to a discarded value, which is not an
        // object. A truncated file therefore shows up as a test failure and not as a throw.
        EXPECT_TRUE(json::parse(apptest::readFile(path), nullptr, false).is_object()) << name << " is broken";
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".unreadable"), std::string::npos) << "a file was found unreadable: " << name;
        EXPECT_EQ(name.find(".corrupt"), std::string::npos) << "a file was found broken: " << name;
    }
}

void setDailyCount(const std::string& dir, const std::string& key, int value) {
    plat::Storage storage(dir);
    // A missing file counts as an empty object, and the other settings are kept because the whole
    // document is read, changed in one key and replaced.
    json doc = json::parse(storage.read("settings.json").value_or("{}"), nullptr, false);
    ASSERT_TRUE(doc.is_object());
    doc[key] = value;
    ASSERT_TRUE(storage.replace("settings.json", doc.dump()));
}

void Ledger::acknowledge(int marker, const json& record) {
    // Going through mayWrite first keeps acked_ from ever exceeding newest_.
    mayWrite(marker, record);
    acked_ = std::max(acked_, marker);
}

void Ledger::mayWrite(int marker, const json& record) {
    newest_ = std::max(newest_, marker);
    // Without a record the marker only raises the upper bound: checkLoaded will accept it but has
    // no content to compare.
    if (!record.is_null()) known_[marker] = comparable(record);
}

// With 5 acknowledged and 7 the newest, loading 5, 6 or 7 passes; 4 means an acknowledged record
// was lost, and 8 was never written.
int Ledger::checkLoaded(const json& loaded) {
    if (!loaded.is_object() || !loaded.contains("钻石")) {
        ADD_FAILURE() << "the game shows no record: " << loaded.dump().substr(0, 200);
        return -1;
    }
    const int m = loaded["钻石"].get<int>();
    EXPECT_GE(m, acked_) << "an older record than the last acknowledged one (a new game has 1)";
    EXPECT_LE(m, newest_) << "a record no write made";
    EXPECT_GE(m, lastLoaded_) << "progress went back";
    if (auto it = known_.find(m); it != known_.end()) {
        const json got = comparable(loaded);
        if (got != it->second) {
            // Name the fields that differ rather than print two whole records.
            std::string diff;
            for (auto& [k, v] : it->second.items())
                if (!got.contains(k) || got[k] != v) diff += " " + k;
            ADD_FAILURE() << "the record with marker " << m << " differs from the one written in:" << diff;
        }
    }
    // The loaded marker becomes both bounds. If 6 was loaded while 7 was the newest, 7 is lost for
    // good and fails the next check unless it is reported again. Clearing known_ also keeps a
    // reused marker from being compared with the lost record.
    acked_ = newest_ = lastLoaded_ = m;
    json kept = comparable(loaded);
    known_.clear();
    known_[m] = std::move(kept);
    return m;
}

Server::Server(const std::string& dataDir, bool waitReady) {
    (void)kPipeIgnored;
    // Each start gets its own log. A restart on the same directory therefore keeps the earlier
    // log, and the port search below cannot find the port of a previous run.
    static std::atomic<int> runs{0};
    logPath_ = dataDir + "/services-" + std::to_string(++runs) + ".log";
    std::vector<std::string> args = {IDLE_SERVICES_BIN,
                                     "--data-dir",
                                     dataDir,
                                     "--set",
                                     "listen.save=127.0.0.1:0",
                                     "--set",
                                     "listen.http=127.0.0.1:0",
                                     "--set",
                                     "security.argon2_opslimit=1",
                                     "--set",
                                     "security.argon2_memlimit_kib=64",
                                     "--set",
                                     "limits.requests_per_minute=1000000"};
    // Everything the child needs is made before the fork: other threads of the test may hold the heap.
    std::vector<char*> argv;
    // argv points into the strings of `args`, which must not change or go away before execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // The setting survives execv. Linux sends the signal when the thread that forked ends, so
        // a Server belongs on a thread that outlives it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes its server with it
        int fd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The copies on 1 and 2 do not inherit O_CLOEXEC and stay open across execv; they
            // share one file offset, so the two streams do not overwrite each other.
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and the buffered output inherited from the test process.
        _exit(127);
    }
    if (!waitReady) return;
    static const std::regex listening(R"(cloud save: listening on [^ ]+:(\d+))");
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end && !reaped_) {
        std::smatch m;
        const std::string text = log();
        if (std::regex_search(text, m, listening)) {
            savePort_ = std::stoi(m[1]);
            return;
        }
        // A timeout of 0 polls once without blocking. On an early end savePort_ stays 0, so
        // ready() is false.
        if (wait(0) >= 0) return;  // it ended before it listened
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Server::~Server() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

void Server::kill(int signal) {
    // After reaping, the kernel may give the pid to another process, so no signal is sent any
    // more.
    if (!reaped_ && pid_ > 0) ::kill(pid_, signal);
}

std::string Server::log() const {
    return apptest::readFile(logPath_);
}

int Server::wait(int timeoutMs) {
    // A child can be reaped only once, so its status is kept for later calls.
    if (reaped_) return status_;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A server ended by SIGKILL (9) gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
            return status_;
        }
        if (r < 0 || Clock::now() >= end) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int runAdmin(const std::string& dataDir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {IDLE_SERVICES_BIN, "--data-dir", dataDir, "admin"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Only standard output is dropped; error messages still reach the test's output.
        if (fd >= 0) dup2(fd, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::optional<std::string> talk(int port, const std::string& request, int timeoutMs) {
    int fd = connectLocal(port);
    if (fd < 0) return std::nullopt;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error return.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return std::nullopt;
        }
        sent += size_t(n);
    }
    std::string reply;
    char buf[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // All reads share one deadline, so a slow trickle of data does not extend it. poll is
        // skipped once no time is left, because a negative timeout would make it wait forever.
        int r = left > 0 ? poll(&p, 1, int(left)) : 0;
        if (r < 0 && errno == EINTR) continue;
        ssize_t n = r > 0 ? recv(fd, buf, sizeof buf, 0) : -1;
        if (n > 0) {
            reply.append(buf, size_t(n));
            continue;
        }
        close(fd);
        if (n == 0) return reply;  // the server closed: the whole reply is here
        // A timeout or a reset discards what has arrived, so a caller never takes a partial reply
        // for a whole one.
        return std::nullopt;
    }
}

std::optional<std::string> downloadNow(int port, const std::string& account, const std::string& password) {
    auto reply = talk(port, game::云存档::下载请求(account, password));
    if (!reply) return std::nullopt;
    return game::云存档::下载内容(*reply);
}

}  // namespace crashtest
