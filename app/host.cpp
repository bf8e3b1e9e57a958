#include "app/host.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>

#include "app/config.h"
#include "app/driver.h"
#include "app/record_access.h"
#include "app/share_dir.h"
#include "app/wake.h"
#include "app/web_test_scene.h"
#include "app/web_view.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/guard.h"
#include "platform/log.h"
#include "platform/online_services.h"
#include "platform/storage.h"
#include "shell/scenes.h"

namespace app {
namespace {

std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<Wake*> gWake{nullptr};  // the real-time host's sleep, cut short by a stop signal
static_assert(std::atomic<Wake*>::is_always_lock_free, "the signal handler reads it");

extern "C" void onStopSignal(int) {
    gStop.store(true);
    if (Wake* w = gWake.load()) w->notify();
}

void installSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking read or sleep returns so the loop sees the flag
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);  // a closed reply pipe is an error return, not a kill
}

bool takeValue(const std::vector<std::string>& args, size_t& i, const std::string& flag, std::string& value,
               std::string& error) {
    const std::string& a = args[i];
    if (a.size() > flag.size() && a[flag.size()] == '=') {
        value = a.substr(flag.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = flag + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool flagIs(const std::string& arg, const std::string& flag) {
    return arg == flag ||
           (arg.size() > flag.size() && arg.compare(0, flag.size(), flag) == 0 && arg[flag.size()] == '=');
}

// Low-power mode with no word from any tab for this long: the host wakes at most once a second and
// runs every frame owed on that wake, as the phone page does; the tabs' input wakes it at once.
constexpr auto kRestAfter = std::chrono::seconds(3);
constexpr int64_t kRestWakeTicks = plat::Loop::kTicksPerSecond;

// Real time: the loop follows a steady clock, frames at the engine's cap, and sleeps until the next
// step or frame is due. `afterFrames` runs after the last frame of each wake, once for all of them.
void runRealTime(plat::Engine& engine, Wake& wake, std::function<void()> afterFrames) {
    using Clock = std::chrono::steady_clock;
    plat::Loop& loop = engine.loop();
    // After a stall (a suspended machine, a debugger) the loop skips ahead instead of replaying every
    // missed step at once; time away is the game's offline progress, not a burst of steps.
    constexpr int64_t kMaxCatchUpTicks = plat::Loop::kTicksPerSecond / 4;
    const Clock::time_point start = Clock::now();
    int64_t origin = loop.ticks();  // loop tick that corresponds to `start`
    auto tickAt = [&](Clock::time_point t) {
        return origin + std::chrono::duration_cast<std::chrono::nanoseconds>(t - start).count() *
                            plat::Loop::kTicksPerSecond / 1'000'000'000;
    };
    int64_t wakeEnd = 0;  // the tick this wake runs to
    if (afterFrames)
        engine.setFrameEndListener([&] {
            if (loop.ticks() + loop.ticksToNextFrame() > wakeEnd) afterFrames();
        });
    Clock::time_point heard = start;  // the tabs' last input
    int64_t owed = 0;                 // ticks planned to run on this wake, past the catch-up
    while (!engine.quitRequested()) {
        if (gStop.load()) {
            plat::log().info("stop signal: saving and quitting");
            game::saveAndQuit(engine);
            break;
        }
        const Clock::time_point now = Clock::now();
        if (wake.take()) heard = now;
        int64_t behind = tickAt(now) - loop.ticks();
        const int64_t cap = kMaxCatchUpTicks + owed;
        owed = 0;
        if (behind > cap) {
            origin -= behind - cap;
            behind = cap;
        }
        wakeEnd = loop.ticks() + behind;
        // Each component, timer and posted job already stops its own failures; this catches the rest
        // (a destroy handler, a scene's start-up) so that the game plays on.
        if (behind > 0) plat::guarded("a frame of the real-time host", [&] { loop.advanceTicks(behind); });
        if (engine.quitRequested()) break;
        int64_t next = loop.ticksToNextEvent();
        if (loop.stepsWaitForFrames() && Clock::now() - heard >= kRestAfter) {
            next = loop.ticksToFrameAtLeast(kRestWakeTicks);
            owed = next;
        }
        const int64_t due = loop.ticks() + next;
        wake.sleepUntil(
            start + std::chrono::nanoseconds((due - origin) * 1'000'000'000 / plat::Loop::kTicksPerSecond));
    }
    engine.setFrameEndListener(nullptr);
}

}  // namespace

std::string usage() {
    return "usage: idle-game [--data-dir DIR] [--config FILE] [--set section.key=value]... "
           "[--listen HOST:PORT]\n"
           "                 [--headless] [--seed N] [--clock ISO-8601] [--scene NAME]\n"
           "  --data-dir DIR      private storage (default $XDG_DATA_HOME/idle-game or "
           "~/.local/share/idle-game)\n"
           "  --config FILE       settings file (config/game.toml); a missing file means the defaults\n"
           "  --set k=v           override one setting, e.g. --set online.save_server=127.0.0.1:9600\n"
           "  --listen HOST:PORT  web view address (default 127.0.0.1:8080; 0.0.0.0 for phones on the "
           "network)\n"
           "  --headless          no web view: JSON requests on standard input, replies on standard output\n"
           "  --seed N            fix the random numbers\n"
           "  --clock ISO-8601    start the wall clock there (UTC+8 unless an offset is given); it then "
           "advances\n"
           "                      only with the simulation\n"
           "  --scene NAME        start in that scene instead of the launch scene\n";
}

bool parseArgs(const std::vector<std::string>& args, HostOptions& out, std::string& error) {
    HostOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (flagIs(a, "--data-dir")) {
            if (!takeValue(args, i, "--data-dir", v, error)) return false;
            if (v.empty()) return error = "--data-dir: expected a directory", false;
            o.dataDir = v;
        } else if (flagIs(a, "--config")) {
            if (!takeValue(args, i, "--config", v, error)) return false;
            if (v.empty()) return error = "--config: expected a file name", false;
            o.configFile = v;
        } else if (flagIs(a, "--set")) {
            if (!takeValue(args, i, "--set", v, error)) return false;
            o.sets.push_back(v);
        } else if (flagIs(a, "--listen")) {
            if (!takeValue(args, i, "--listen", v, error)) return false;
            if (!parseHostPort(v, 0))
                return error = "--listen " + v + ": expected HOST:PORT (port 0 to 65535)", false;
            o.listen = v;
        } else if (flagIs(a, "--seed")) {
            if (!takeValue(args, i, "--seed", v, error)) return false;
            uint64_t seed = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
            if (v.empty() || ec != std::errc() || end != v.data() + v.size())
                return error = "--seed " + v + ": expected a whole number from 0 to 18446744073709551615",
                       false;
            o.seed = seed;
        } else if (flagIs(a, "--clock")) {
            if (!takeValue(args, i, "--clock", v, error)) return false;
            auto dt = plat::DateTime::parse(v);
            if (!dt || dt->year() < 1970)
                return error = "--clock " + v +
                               ": expected an ISO-8601 date and time such as 2026-12-18T00:30:07",
                       false;
            o.clockMillis = dt->toUnixMillis();
        } else if (flagIs(a, "--scene")) {
            if (!takeValue(args, i, "--scene", v, error)) return false;
            o.scene = v;
        } else {
            error = "unknown flag '" + a + "'";
            return false;
        }
    }
    out = std::move(o);
    return true;
}

int runGame(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    HostOptions opt;
    std::string error;
    if (!parseArgs(args, opt, error)) {
        std::cerr << "idle-game: " << error << "\n" << usage();
        return 2;
    }
    if (opt.help) {
        std::cout << usage();
        return 0;
    }
    AppConfig config;
    if (!loadConfig(opt.configFile, opt.sets, config, error)) {
        std::cerr << "idle-game: " << error << "\n";
        return 2;
    }
    if (opt.listen) config.webListen = *opt.listen;
    const std::string scene = opt.scene ? *opt.scene : game::kLaunchScene;
    {
        std::vector<std::string> names = game::sceneNames();
        names.push_back(app::kWebTestScene);  // the browser tests' widget scene
        if (std::find(names.begin(), names.end(), scene) == names.end()) {
            std::string known;
            for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
            std::cerr << "idle-game: --scene " << scene << ": unknown scene (known: " << known << ")\n";
            return 2;
        }
    }

    // The driver owns standard output: replies go to a private copy of it, and anything else that
    // writes to standard output lands on standard error instead.
    int replyFd = STDOUT_FILENO;
    if (opt.headless) {
        replyFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (replyFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
            std::cerr << "idle-game: cannot set up standard output for the driver\n";
            return 1;
        }
    }
    plat::initLog();
    installSignals();
    if (opt.configFile && !std::filesystem::exists(*opt.configFile))
        plat::log().info("settings file {} not found: built-in defaults", *opt.configFile);

    game::GameConfig::current() = config.game;
    plat::EngineConfig ec;
    ec.dataDir = opt.dataDir ? *opt.dataDir : plat::defaultDataDir();
    ec.seed = opt.seed ? *opt.seed : std::random_device{}() * 0x9E3779B97F4A7C15ull ^ uint64_t(time(nullptr));
    ec.clockStartMillis = opt.clockMillis ? *opt.clockMillis : -1;
    {
        plat::Storage probe(ec.dataDir);
        if (!probe.ensureDir(&error)) {
            std::cerr << "idle-game: data directory " << ec.dataDir << ": " << error << "\n";
            return 1;
        }
    }

    plat::Engine engine(ec);
    // The working network, login, play-time and ad services; declared after the engine so that their
    // workers are stopped before it goes.
    plat::OnlineOptions online;
    online.servicesUrl = config.game.servicesUrl;
    online.clientId = config.game.loginClientId;
    online.connectTimeoutMs = config.game.connectTimeoutMs;
    online.readTimeoutMs = config.game.readTimeoutMs;
    online.adOverlay = !opt.headless;
    online.adSeconds = config.game.adSeconds;
    plat::OnlineServices services(engine, online);
    game::registerScenes(engine);
    app::registerWebTestScene(engine);
    plat::log().info("data directory {}, seed {}, scene {}", ec.dataDir, ec.seed, scene);
    engine.loadScene(scene);

    if (opt.headless) {
        if (opt.listen) plat::log().info("--listen has no effect in headless mode");
        auto quitGame = [&engine] { game::saveAndQuit(engine); };
        Driver driver(engine, DriverHooks{quitGame, liveRecordJson, setLiveRecordField});
        int status = runHeadless(driver, STDIN_FILENO, replyFd, gStop, quitGame);
        close(replyFd);
        return status;
    }

    WebViewOptions wv;
    wv.listen = config.webListen;
    const std::string share = shareDirBeside();
    wv.webRoot = config.webRoot.empty() ? share + "/web" : config.webRoot;
    wv.assetsRoot = config.assetsRoot.empty() ? share + "/assets" : config.assetsRoot;
    if (!std::filesystem::is_regular_file(wv.webRoot + "/index.html"))
        plat::log().warn("web view: no browser client in {}; install the game or set web.root", wv.webRoot);
    Wake wake;
    wv.onInput = [&wake] { wake.notify(); };
    WebView web(engine, wv);
    bool webUp = web.start(&error);
    if (webUp) {
        std::cout << "idle-game: open " << web.address() << " in a browser" << std::endl;
        // idle-services serves the phone build at the root of the address the game logs in through.
        if (!config.game.servicesUrl.empty()) {
            std::string phone = config.game.servicesUrl;
            if (phone.back() != '/') phone += '/';
            std::cout << "idle-game: the phone build (the game itself in the phone's browser) at " << phone
                      << std::endl;
        }
    } else {
        std::cout << "idle-game: the web view could not start (" << error
                  << "); the game runs on without it, Ctrl+C saves and quits" << std::endl;
    }
    gWake.store(&wake);
    runRealTime(engine, wake, webUp ? std::function<void()>([&web] { web.pump(); }) : nullptr);
    gWake.store(nullptr);
    if (webUp) web.stop();
    return 0;
}

}  // namespace app
