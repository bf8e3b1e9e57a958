/*
 * Runs a server binary and talks to it from tests. Child processes are forked with their output
 * redirected to a file, and for long-running ones that file is also how the ports are found: the
 * constructor polls it until both listening lines appear. Client calls open loopback sockets to
 * such a port, and the HTTP helper is built on the same raw exchange as the save protocol.
 * Separately, a shell script starts one PostgreSQL cluster for the whole test process, and each
 * test asks it for a database of its own.
 */
#include "service_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace svctest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "idle-services-test.XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp rewrites the X's in place, so it needs a writable, null-terminated buffer rather
    // than the string's const data.
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// A file that is missing or cannot be opened reads as an empty string, so the log can be polled
// before the child has created it.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Port 0 lets the kernel pick free ports, so servers can run side by side; the real numbers are
// known only from the log. Each setting is two arguments, the flag and then key=value.
std::vector<std::string> testSettings(bool cheapHashes) {
    // Tests send requests far faster than players; the rate limit has a test of its own.
    std::vector<std::string> s = {"--set", "listen.save=127.0.0.1:0",
                                  "--set", "listen.http=127.0.0.1:0",
                                  "--set", "limits.requests_per_minute=1000000"};
    if (cheapHashes) {
        for (const char* kv : {"security.argon2_opslimit=1", "security.argon2_memlimit_kib=64"}) {
            s.push_back("--set");
            s.push_back(kv);
        }
    }
    return s;
}

namespace {

pid_t spawn(const std::vector<std::string>& args, const std::string& outPath, const std::string& workDir) {
    std::vector<std::string> all = {IDLE_SERVICES_BIN};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        // A test process that dies without cleaning up takes its server with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Opened before the chdir below, so a relative outPath is resolved against the parent's
        // directory. Truncating drops the output of an earlier run.
        int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            // Both streams share one open file and therefore one offset, so their output
            // interleaves instead of overwriting.
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // _exit rather than exit: the child holds a copy of the parent's state, and exit would
        // flush its stdio buffers and run its static destructors, among them the one that stops
        // the PostgreSQL cluster.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Whether the child ended in time, and its exit status (-1 when a signal ended it).
std::pair<bool, int> waitPid(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (true) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return {true, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        // There is no such child to wait for, for example because it was already reaped; counting
        // it as ended spares the caller the full timeout.
        if (r < 0) return {true, -1};
        // Checked after waitpid, so even a zero timeout looks at the child once.
        if (Clock::now() > end) return {false, -1};
        std::this_thread::sleep_for(5ms);
    }
}

}  // namespace

ServiceProcess::ServiceProcess(std::vector<std::string> args, std::string logPath)
    : logPath_(std::move(logPath)) {
    pid_ = spawn(args, logPath_, "");
    static const std::regex save(R"(cloud save: listening on [^ ]+:(\d+))"),
        http(R"(http: listening on [^ ]+:(\d+))");
    const auto end = Clock::now() + 15s;
    while (Clock::now() < end) {
        std::string text = readFile(logPath_);
        std::smatch m;
        if (std::regex_search(text, m, save)) savePort_ = std::stoi(m[1]);
        if (std::regex_search(text, m, http)) httpPort_ = std::stoi(m[1]);
        if (ready()) return;
        int status;
        // A server that exits during startup, say over a bad setting, ends the wait at once and
        // leaves ready() false. waitpid has reaped it, so the pid is forgotten and never signalled
        // again.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

ServiceProcess::~ServiceProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitPid(pid_, 10s);
    }
}

void ServiceProcess::kill(int signal) {
    // The guard matters because kill with pid -1 would signal every process the user may signal.
    if (pid_ > 0) ::kill(pid_, signal);
}

int ServiceProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    auto [ended, status] = waitPid(pid_, timeout);
    // Once reaped, the pid may be reused by the system, so later kill() calls and the destructor
    // must not touch it. After a timeout it is kept, and wait() can be called again.
    if (ended) pid_ = -1;
    return status;
}

RunResult runServices(const std::vector<std::string>& args, const std::string& workDir) {
    const std::string out = workDir + "/run-output.txt";
    pid_t pid = spawn(args, out, workDir);
    RunResult r;
    auto [ended, status] = waitPid(pid, 60s);
    // On a timeout status is already -1; the child is killed and reaped before its output is read.
    if (!ended) {
        ::kill(pid, SIGKILL);
        waitPid(pid, 10s);
    }
    r.status = status;
    r.output = readFile(out);
    return r;
}

namespace {

// A connected socket to 127.0.0.1:port, from `from` when given; -1 when it cannot connect.
int connectTo(int port, const char* from) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (from) {
        sockaddr_in src{};
        src.sin_family = AF_INET;
        inet_pton(AF_INET, from, &src.sin_addr);
        // The source port stays 0, so the kernel chooses one and only the address is fixed.
        if (bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

HeldConnection::HeldConnection(int port, const char* from) : fd_(connectTo(port, from)) {}

HeldConnection::~HeldConnection() {
    if (fd_ >= 0) close(fd_);
}

Exchange talk(int port, std::string_view request, const SendOptions& o) {
    Exchange ex;
    const auto start = Clock::now();
    // Counted from before the connect, so connecting uses up part of the timeout.
    const auto deadline = start + o.timeout;
    int fd = connectTo(port, o.from);
    if (fd < 0) return ex;
    ex.connected = true;
    int one = 1;
    // Without this, Nagle's algorithm could merge small pieces that a test wants sent separately.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Set only after connecting, so the connect itself blocks. From here on send and recv return
    // EAGAIN instead of stalling the other direction.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    // Sends and receives together: a server that answers early (an oversized request) is read while
    // the rest is still going out.
    size_t sent = 0;
    auto nextPieceAt = Clock::now();
    bool sendingDone = request.empty();
    // An empty request never enters the send branch of the loop, so its half-close has to happen
    // here.
    if (sendingDone && o.halfClose) shutdown(fd, SHUT_WR);
    std::vector<char> buf(o.receiveSize);
    while (Clock::now() < deadline) {
        if (!sendingDone && Clock::now() >= nextPieceAt) {
            // With chunk 4 and a 10-byte request the pieces are 4, 4 and 2 bytes.
            size_t want = o.chunk ? std::min(o.chunk, request.size() - sent) : request.size() - sent;
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
            // SIGPIPE that would end the test process.
            ssize_t n = send(fd, request.data() + sent, want, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
                // The pause follows only a fully written piece; after a short write sending goes
                // on without delay.
                if (o.chunk && size_t(n) == want) nextPieceAt = Clock::now() + o.pause;
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                sendingDone = true;  // the server stopped reading; what it said may still be readable
            }
            if (sent == request.size()) {
                sendingDone = true;
                if (o.halfClose) shutdown(fd, SHUT_WR);
            }
        }
        // POLLOUT is requested only when a piece is due. An idle socket is nearly always writable,
        // so asking during a pause would make poll return at once and the loop spin. The 5 ms
        // limit lets the loop notice the next piece's time and the deadline.
        pollfd p{fd, short(POLLIN | (!sendingDone && Clock::now() >= nextPieceAt ? POLLOUT : 0)), 0};
        poll(&p, 1, 5);
        ssize_t n = recv(fd, buf.data(), buf.size(), 0);
        if (n > 0) {
            ex.reply.append(buf.data(), size_t(n));
            ++ex.pieces;
        } else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            // A reset counts as closed too; running into the deadline leaves this false.
            ex.closed = true;
            break;
        }
    }
    close(fd);
    ex.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return ex;
}

std::string registerRequest(std::string_view a, std::string_view p) {
    return "注册" + std::string(a) + "注册的分割符号" + std::string(p) + "结束";
}
std::string loginRequest(std::string_view a, std::string_view p) {
    return "登录" + std::string(a) + "登录的分割符号" + std::string(p) + "结束";
}
// Fields are joined without lengths or escaping, so a marker inside an account, password or save
// goes out as it is.
std::string uploadRequest(std::string_view a, std::string_view p, std::string_view save) {
    return "上传" + std::string(a) + "上传的分割符号" + std::string(p) +
           "上传的分割符号头验证上传的分割符号" + std::string(save) + "上传的分割符号尾验证结束";
}
std::string downloadRequest(std::string_view a, std::string_view p) {
    return "下载" + std::string(a) + "下载的分割符号" + std::string(p) + "结束";
}

std::optional<std::string> downloadedSave(const std::string& reply) {
    // "下载" (6 bytes), four characters (the server's are 3 bytes each), the save, "结尾验证".
    const std::string_view r(reply), end = "结尾验证";
    // The size test matters beyond the two markers: the 18 bytes "下载结尾验证" pass both, yet the
    // length computed below would wrap around. A 35-byte reply yields the 5 bytes from offset 18.
    if (!r.starts_with("下载") || !r.ends_with(end) || r.size() < 6 + 12 + end.size()) return std::nullopt;
    return std::string(r.substr(18, r.size() - 18 - end.size()));
}

HttpReply httpGet(int port, const std::string& target, const char* from) {
    std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    SendOptions o;
    o.from = from;
    Exchange ex = talk(port, req, o);
    HttpReply r;
    const size_t sp = ex.reply.find(' ');
    const size_t body = ex.reply.find("\r\n\r\n");
    if (sp == std::string::npos || body == std::string::npos) return r;
    // In "HTTP/1.1 200 OK" the first space is at index 8, and atoi reads from 9 up to the next
    // space: 200. A reply without a space or a blank line keeps status 0.
    r.status = std::atoi(ex.reply.c_str() + sp + 1);
    r.body = ex.reply.substr(body + 4);
    return r;
}

PgCluster& PgCluster::instance() {
    // Built on first use, so a run that needs no database starts no cluster; destroyed at normal
    // process exit, which stops it.
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster() {
    const std::string script = std::string(IDLE_SOURCE_DIR) + "/tests/services/pg_cluster.sh";
    FILE* p = popen((script + " start").c_str(), "r");
    if (!p) {
        why_ = "cannot run " + script;
        return;
    }
    char line[4096] = {0};
    std::string out;
    while (fgets(line, sizeof line, p)) out += line;
    int status = pclose(p);
    std::istringstream in(out);
    in >> dir_ >> port_;
    if (status != 0 || dir_.empty() || port_ <= 0) {
        // Exit status 3 from the script means PostgreSQL cannot be installed, which skips tests;
        // any other failure fails them.
        notInstallable_ = WIFEXITED(status) && WEXITSTATUS(status) == 3;
        why_ = notInstallable_
                   ? "skipped: PostgreSQL is not installed and cannot be installed here (the tests "
                     "install it with apt-get when run as root on Debian)"
                   : "the PostgreSQL test cluster did not start (" + script + " start failed)";
        // An empty dir_ tells the destructor there is no cluster to stop.
        dir_.clear();
        return;
    }
    url_ = "postgresql://idle@127.0.0.1:" + std::to_string(port_) + "/idle";
}

std::string PgCluster::freshDatabase() {
    if (url_.empty()) return "";
    // A database per test: tests never see each other's accounts.
    const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    PGconn* c = PQconnectdb(url_.c_str());
    std::string result;
    if (PQstatus(c) == CONNECTION_OK) {
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            result = "postgresql://idle@127.0.0.1:" + std::to_string(port_) + "/" + name;
        PQclear(r);
    }
    // libpq requires PQfinish even when the connection failed; result is then still empty, which
    // callers take as failure.
    PQfinish(c);
    return result;
}

PgCluster::~PgCluster() {
    if (dir_.empty()) return;
    const std::string script = std::string(IDLE_SOURCE_DIR) + "/tests/services/pg_cluster.sh";
    int rc = std::system((script + " stop " + dir_ + " >/dev/null 2>&1").c_str());
    (void)rc;  // nothing more to do at exit when it fails
}

}  // namespace svctest
