#pragma once
// Helpers for the idle-services tests: a temporary directory, the real idle-services process on free
// ports, a small cloud-save client that speaks the protocol as the game does (send the request, read
// until the server closes), a one-shot HTTP GET, and a throwaway PostgreSQL cluster.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace svctest {

// For a fixture's SetUp: a fresh PostgreSQL database URL, or a skip (PostgreSQL cannot be installed) or
// a failure (it should have started) with the reason.
#define IDLE_PG_DATABASE_OR_SKIP(url)                                                 \
    do {                                                                              \
        auto& cluster_ = ::svctest::PgCluster::instance();                            \
        url = cluster_.freshDatabase();                                               \
        if (url.empty() && cluster_.notInstallable()) GTEST_SKIP() << cluster_.why(); \
        if (url.empty()) GTEST_FAIL() << cluster_.why();                              \
    } while (0)

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string readFile(const std::string& path);

// Settings every test server gets: free ports, and a password hash cheap enough for tests.
std::vector<std::string> testSettings(bool cheapHashes = true);

class ServiceProcess {
  public:
    // Starts idle-services with `args` (its output goes to `logPath`) and waits until both listeners
    // report their ports; `ready()` tells whether they did.
    ServiceProcess(std::vector<std::string> args, std::string logPath);
    ~ServiceProcess();  // SIGKILL if still running
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool ready() const { return savePort_ > 0 && httpPort_ > 0; }
    int savePort() const { return savePort_; }
    int httpPort() const { return httpPort_; }
    std::string log() const { return readFile(logPath_); }

    void kill(int signal);
    // Waits for the process to end; its exit status, or -1 when it did not end in time (or died of a
    // signal).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  private:
    pid_t pid_ = -1;
    std::string logPath_;
    int savePort_ = 0, httpPort_ = 0;
};

// Runs idle-services to completion (admin commands, bad settings); output is stdout and stderr
// together.
struct RunResult {
    int status = -1;
    std::string output;
};
RunResult runServices(const std::vector<std::string>& args, const std::string& workDir);

struct SendOptions {
    size_t chunk = 0;                          // 0: one write; else pieces of this many bytes
    std::chrono::milliseconds pause{0};        // between pieces
    bool halfClose = false;                    // shut down sending after the request
    size_t receiveSize = 65536;                // bytes per receive call
    std::chrono::milliseconds timeout{10000};  // for the whole exchange
    const char* from = nullptr;                // source address (another of 127/8 is another client)
};

struct Exchange {
    bool connected = false;
    bool closed = false;  // the server closed (end of stream or reset) before the timeout
    std::string reply;
    int pieces = 0;  // receive calls that returned data
    std::chrono::milliseconds elapsed{0};
};

Exchange talk(int port, std::string_view request, const SendOptions& options = {});

// The four requests exactly as the game's client builds them.
std::string registerRequest(std::string_view account, std::string_view password);
std::string loginRequest(std::string_view account, std::string_view password);
std::string uploadRequest(std::string_view account, std::string_view password, std::string_view save);
std::string downloadRequest(std::string_view account, std::string_view password);
// The save text of a download reply, or nothing when the reply is not a framed download.
std::optional<std::string> downloadedSave(const std::string& reply);

struct HttpReply {
    int status = 0;
    std::string body;
};
HttpReply httpGet(int port, const std::string& target, const char* from = nullptr);

// A connection held open (and closed on destruction), from `from` when given.
class HeldConnection {
  public:
    explicit HeldConnection(int port, const char* from = nullptr);
    ~HeldConnection();
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;
    bool connected() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A PostgreSQL cluster of its own for the test process; url() is empty when it did not start, with
// why() saying so, and notInstallable() when that is because PostgreSQL cannot be installed here.
class PgCluster {
  public:
    static PgCluster& instance();
    const std::string& url() const { return url_; }
    const std::string& why() const { return why_; }
    bool notInstallable() const { return notInstallable_; }
    // A fresh database in the cluster, so tests never see each other's accounts.
    std::string freshDatabase();
    ~PgCluster();

  private:
    PgCluster();
    std::string dir_, url_, why_;
    int port_ = 0;
    int databases_ = 0;
    bool notInstallable_ = false;
};

}  // namespace svctest
