#pragma once
// The real idle-game as a child process: requests on its standard input, replies from its standard
// output, its standard error kept in a file for messages. Every read has a deadline so a hung game fails
// the test instead of stalling it.
#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace apptest {

// A fresh temporary directory, removed with everything in it when the object goes.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

class GameProcess {
  public:
    // Starts IDLE_GAME_BIN with `args`.
    explicit GameProcess(const std::vector<std::string>& args);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Sends one line and returns the reply line; empty when the game ended or the deadline passed.
    std::string requestLine(const std::string& line, int timeoutMs = 30000);
    // The same for a JSON request; a missing or broken reply is a null value.
    nlohmann::json request(const nlohmann::json& req, int timeoutMs = 30000);
    // The next reply line; empty when the game ended or the deadline passed.
    std::string readLine(int timeoutMs = 30000);
    // Sends bytes without waiting for anything.
    bool sendRaw(const std::string& bytes);
    void closeInput();
    void kill(int sig);
    // Waits for the end: the exit status, or 128 + the signal that ended it; -1 when the deadline passed.
    int wait(int timeoutMs = 30000);
    std::string errorText() const;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffered_;
    std::string errFile_;
    bool reaped_ = false;
    int status_ = -1;
};

// Runs the game to its end with `input` on standard input; returns the status and what it wrote.
struct RunResult {
    int status = -1;
    std::string out, err;
};
RunResult runGame(const std::vector<std::string>& args, const std::string& input = "", int timeoutMs = 30000);

// The usual arguments of a headless test run on a data directory: fixed seed and clock.
std::vector<std::string> headlessArgs(const std::string& dataDir, std::vector<std::string> extra = {});

std::string readFile(const std::string& path);

}  // namespace apptest
