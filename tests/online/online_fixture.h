#pragma once
// Helpers for the online tests: the real idle-services on free ports (time fixed where a test needs
// it), the real idle-game through its headless driver with its network settings pointed there, and a
// scripted TCP peer for replies the real server never sends (split at awkward places, oversized).
#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/game_process.h"

namespace onlinetest {

using json = nlohmann::json;

// idle-services with a temporary SQLite file, both listeners on free ports, cheap password hashes.
class Services {
  public:
    explicit Services(std::vector<std::string> sets = {});
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    bool ready() const { return savePort_ > 0 && httpPort_ > 0; }
    int savePort() const { return savePort_; }
    int httpPort() const { return httpPort_; }
    std::string http() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }
    std::string save() const { return "127.0.0.1:" + std::to_string(savePort_); }
    std::string log() const;

  private:
    apptest::TempDir dir_;
    pid_t pid_ = -1;
    int savePort_ = 0, httpPort_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
int closedPort();

// The game's --set flags for services at `s` (time, save server, login and play time).
std::vector<std::string> pointAt(const Services& s);
// The same for a place where nothing answers.
std::vector<std::string> pointNowhere();

// The headless game with the usual fixed seed and a clock of our choosing.
class Game {
  public:
    Game(const std::string& dataDir, const std::string& clock, std::vector<std::string> extra,
         bool mainScene = true);
    json req(const json& r) { return game_.request(r); }
    // Requests that must succeed.
    void step(int n = 1);
    void click(const std::string& path);
    void input(const std::string& path, const std::string& text);
    void set(const std::string& field, const json& value);
    std::string text(const std::string& path);
    bool clickRefused(const std::string& path);
    bool shown(const std::string& path);  // an active node at that path
    json record();                        // the live record, parsed
    // Steps one at a time (letting real time pass for a network reply) until `done` holds; false after
    // the deadline.
    bool stepUntil(const std::function<bool()>& done, int timeoutMs = 10000);
    // Steps until the text at `path` is not empty and returns it (empty after the deadline).
    std::string awaitText(const std::string& path, int timeoutMs = 10000);
    void quit();
    apptest::GameProcess& process() { return game_; }

  private:
    apptest::GameProcess game_;
};

// Accepts connections one at a time on a free port; for each, reads the request up to its end marker
// (every cloud-save request ends with 结束, an HTTP request's head with an empty line) and answers with
// `pieces`, pausing between them, then closes.
class ScriptedPeer {
  public:
    explicit ScriptedPeer(std::string requestEnd = "结束");
    ~ScriptedPeer();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    void answer(std::vector<std::string> pieces, int pauseMs = 30);
    int served() const { return served_; }

  private:
    int listen_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::mutex mutex_;
    std::vector<std::string> pieces_;
    int pause_ = 30;
    std::string requestEnd_;
    std::thread thread_;
};

// Splits bytes into pieces at the given offsets.
std::vector<std::string> splitAt(const std::string& s, std::vector<size_t> cuts);

// Record fields without the presence time, which follows the clock while the game runs.
json withoutPresence(json record);

}  // namespace onlinetest
