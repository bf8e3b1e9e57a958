#pragma once
// Helpers for killing the real idle-game and idle-services at chosen moments: a kill timer, a server that
// restarts on the same data directory, the cloud-save protocol spoken as the game speaks it, and a ledger
// of what the game has acknowledged, against which every restart is checked.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/game_process.h"

namespace crashtest {

using json = nlohmann::json;
using Micros = std::chrono::microseconds;

// Sanitizer builds run several times slower: they kill fewer times.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

constexpr int kills(int release, int sanitized) {
    return kSanitized ? sanitized : release;
}

// That the kill moments fell on both sides of the point where the work is done: some restarts found it
// not yet done, some done. Only with the full number of kills; the few of a sanitizer build may all fall
// on one side.
void expectStraddled(const std::string& work, int notYet, int done);

// A moment for a kill, spread over 1.5 times the measured length of the work (at least `floor`), so that
// some kills land inside the work and some after it is done.
Micros killMoment(std::mt19937& rng, Micros work, Micros floor = Micros(2000));

Micros since(std::chrono::steady_clock::time_point start);

// Sends SIGKILL to `pid` once `after` has passed, on a thread of its own, while the test goes on talking
// to the process (and sees its replies stop). The destructor waits for the kill.
class KillTimer {
  public:
    KillTimer(pid_t pid, Micros after);
    ~KillTimer();
    KillTimer(const KillTimer&) = delete;
    KillTimer& operator=(const KillTimer&) = delete;

  private:
    std::thread thread_;
};

// Requests to a game that may be killed at any moment: a game that stops answering is no failure (the
// kill came), a refusal from one that answers is.
class Driver {
  public:
    explicit Driver(apptest::GameProcess& game) : game_(game) {}
    bool alive() const { return alive_; }
    json request(const json& r);  // null once the game no longer answers
    bool ok(const json& r);       // answered and done
    bool step(int n = 1) { return ok({{"op", "step"}, {"n", n}}); }
    bool click(const std::string& path) { return ok({{"op", "click"}, {"path", path}}); }
    bool set(const std::string& field, const json& value) {
        return ok({{"op", "set"}, {"field", field}, {"value", value}});
    }
    bool input(const std::string& path, const std::string& text) {
        return ok({{"op", "input"}, {"path", path}, {"text", text}});
    }
    std::optional<std::string> text(const std::string& path);
    std::optional<std::string> scene();
    std::optional<json> record();

  private:
    apptest::GameProcess& game_;
    bool alive_ = true;
};

// Takes the heroes off the battle line: the record then changes only where the test changes it, so every
// write of one marker holds the same record.
bool quieten(Driver& d);

// The idle-game headless driver's arguments: fixed seed and clock, the main scene, the time query and the
// HTTP services pointed at a closed port (no offline reward or daily reset changes the record at start),
// the cloud save at `saveServer` (or nowhere when empty).
std::vector<std::string> gameArgs(const std::string& dataDir, const std::string& saveServer, int seed);

// The record as the comparisons see it: parsed, without the time of the last save, which follows the
// clock.
json comparable(const json& record);
// The record a save file holds (recordJson of the decoded file), or nothing with the reason.
std::optional<json> savedRecord(const std::string& path, std::string* why);
// The exact save text the game uploads for a record it showed through the driver.
std::string uploadText(const json& record);

// Every file the game keeps in `dir` loads: the save (which must be there) and its backup, the record
// kept from before a download, the settings and the credentials; and nothing was found unreadable and
// moved aside.
void expectFilesLoad(const std::string& dir);

// Sets one daily count in the game's settings file (the game is not running): a new day's uploads or
// downloads, so that a long test is not held to three a day.
void setDailyCount(const std::string& dir, const std::string& key, int value);

// What the game has acknowledged and what it may have written since, by the 钻石 marker each test writes
// into every record it makes: every marker is new, so a record's marker tells which one was loaded.
class Ledger {
  public:
    // A record known to be written (its save completed).
    void acknowledge(int marker, const json& record);
    // A record that a write in progress may leave behind; `record` when its whole content is known.
    void mayWrite(int marker, const json& record = json());
    int acknowledged() const { return acked_; }
    int newest() const { return newest_; }
    // Checks the record a restart loaded: the last acknowledged one or a later one, nothing invented,
    // never older than the one the restart before found, and exactly the record that carried its
    // marker. The loaded record is then the acknowledged one. Returns its marker.
    int checkLoaded(const json& loaded);

  private:
    int acked_ = 0, newest_ = 0, lastLoaded_ = 0;
    std::map<int, json> known_;
};

// idle-services on a data directory of its own that outlives it: a restart after a kill opens the same
// database. Both listeners on free ports, cheap password hashes, no rate limit to speak of.
class Server {
  public:
    // Starts it and waits (with a deadline) until it listens; ready() tells whether it did.
    explicit Server(const std::string& dataDir, bool waitReady = true);
    ~Server();  // SIGKILL if still running
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    bool ready() const { return savePort_ > 0; }
    int savePort() const { return savePort_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(savePort_); }
    pid_t pid() const { return pid_; }
    void kill(int signal);
    std::string log() const;
    // Waits for the end after a kill: 128 + the signal, the exit status, or -1 after the deadline.
    int wait(int timeoutMs = 10000);

  private:
    std::string logPath_;
    pid_t pid_ = -1;
    int savePort_ = 0;
    bool reaped_ = false;
    int status_ = -1;
};

// Runs `idle-services --data-dir DIR admin ARGS...` to its end beside a running server; its exit status.
int runAdmin(const std::string& dataDir, const std::vector<std::string>& args);

// One cloud-save exchange as the game makes it: connect, send the request, read until the server closes.
// Nothing when the connection fails, is reset or the deadline passes before the server closes.
std::optional<std::string> talk(int port, const std::string& request, int timeoutMs = 10000);

// The save text the server now downloads for an account; nothing when it answers otherwise.
std::optional<std::string> downloadNow(int port, const std::string& account, const std::string& password);

}  // namespace crashtest
