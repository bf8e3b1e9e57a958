/*
 * Runs the game as a child process and talks to it over pipes: a request goes out as one line, and
 * readLine cuts the bytes that come back into lines, keeping what is left over in buffered_ for
 * the next call. The child's exit is collected once, in wait(), and remembered, and the
 * destructor, kill() and runGame() rely on that. The game sees the end of its input only after
 * closeInput(), which is why both the destructor and runGame() call it before they wait.
 */
#include "game_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace apptest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "idle-app-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    // The error_code form does not throw, which a destructor must not do.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> headlessArgs(const std::string& dataDir, std::vector<std::string> extra) {
    std::vector<std::string> a{"--headless", "--data-dir",          dataDir,   "--seed",     "42",
                               "--clock",    "2026-12-18T00:30:07", "--scene", "SampleScene"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

GameProcess::GameProcess(const std::vector<std::string>& args) {
    int in[2], out[2];
    // Close-on-exec keeps the pipe ends themselves out of the started game; only the dup2 copies
    // survive. Otherwise the child would hold a write end of its own standard input and never see
    // it end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    char tmpl[] = "/tmp/idle-app-err-XXXXXX";
    int errFd = mkstemp(tmpl);
    if (errFd < 0) throw std::runtime_error("mkstemp failed");
    errFile_ = tmpl;
    std::vector<std::string> argv{IDLE_GAME_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execv(cargs[0], cargs.data());
        // _exit skips the buffers and exit handlers copied from the test process; 127 then comes
        // back from wait().
        _exit(127);
    }
    // While the parent kept out[1] open, reading would never report the end of the child's output.
    close(in[0]);
    close(out[1]);
    close(errFd);
    in_ = in[1];
    out_ = out[0];
}

GameProcess::~GameProcess() {
    closeInput();
    if (!reaped_ && pid_ > 0) {
        // The end of input lets the game save and quit by itself; after 10 s it is killed, and the
        // second wait collects the child.
        if (wait(10000) < 0) {
            ::kill(pid_, SIGKILL);
            wait(10000);
        }
    }
    if (out_ >= 0) close(out_);
    if (!errFile_.empty()) unlink(errFile_.c_str());
}

bool GameProcess::sendRaw(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string GameProcess::requestLine(const std::string& line, int timeoutMs) {
    if (in_ < 0 || !sendRaw(line + "\n")) return {};
    return readLine(timeoutMs);
}

std::string GameProcess::readLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // One read can bring several lines, so look in what is left before waiting. The deadline
        // covers the whole call, not each poll.
        size_t nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            std::string reply = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return reply;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{out_, POLLIN, 0};
        int r = poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return {};
        char buf[65536];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return {};
        buffered_.append(buf, size_t(n));
    }
}

nlohmann::json GameProcess::request(const nlohmann::json& req, int timeoutMs) {
    std::string reply = requestLine(req.dump(), timeoutMs);
    return nlohmann::json::parse(reply, nullptr, false).is_discarded() ? nlohmann::json()
                                                                       : nlohmann::json::parse(reply);
}

void GameProcess::closeInput() {
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
}

void GameProcess::kill(int sig) {
    // Once the child is collected its pid may belong to another process, so no signal is sent.
    if (!reaped_ && pid_ > 0) ::kill(pid_, sig);
}

int GameProcess::wait(int timeoutMs) {
    if (reaped_) return status_;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            // A game ended by SIGKILL (9) gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
            return status_;
        }
        if (r < 0 || std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string GameProcess::errorText() const {
    return readFile(errFile_);
}

RunResult runGame(const std::vector<std::string>& args, const std::string& input, int timeoutMs) {
    GameProcess g(args);
    g.sendRaw(input);
    g.closeInput();
    RunResult r;
    // Read while it runs, so a long reply cannot fill the pipe and stall it.
    for (std::string line; !(line = g.readLine(timeoutMs)).empty();) r.out += line + "\n";
    r.status = g.wait(timeoutMs);
    // Past the deadline the game is killed and collected, but status stays -1 so the caller sees
    // the timeout.
    if (r.status < 0) {
        g.kill(SIGKILL);
        g.wait(timeoutMs);
    }
    r.err = g.errorText();
    return r;
}

}  // namespace apptest
