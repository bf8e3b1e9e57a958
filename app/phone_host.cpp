// The phone build's host: the page (or a script under Node) calls these exported functions to start the
// game, run it in real time on the page's clock, pass the player's input, hear about a hidden page, and
// drive the game by driver lines. The tree messages the renderer draws go to the page's deliver() when
// the page draws and something changed since its last draw: the same messages the web view streams.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/driver.h"
#include "app/record_access.h"
#include "app/repeatable_services.h"
#include "app/web_protocol.h"
#include "app/web_test_scene.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/frame_pacer.h"
#include "platform/log.h"
#include "platform/online_services.h"
#include "shell/display_settings.h"
#include "shell/scenes.h"
#include "state/savs.h"

// clang-format off
EM_JS(void, idle_page_deliver, (const char* message, int size), {
    Module.idleHost.deliver(UTF8ToString(message, size));
});
// clang-format on

namespace app {
namespace {

using nlohmann::json;

// An absence shorter than the offline reward's least pays nothing, so the page goes on as it was.
constexpr int64_t kLeastAbsenceMillis = 61'000;

// What the renderer holds: the whole tree on the first frame, then only what changed.
class PageView {
  public:
    std::string take(plat::Engine& engine) {
        std::vector<std::string> sfx = engine.audio().takeOneShots();
        if (!started_) {
            started_ = true;
            engine.setTracking(true);
            differ_.reset(engine.root());
            audioVersion_ = engine.audio().version();
            audio_ = web::audioJson(engine.audio());
            textPercent_ = game::文字缩放百分比(engine.settings());
            return web::fullMessage(differ_.mirror(), audio_, textPercent_);
        }
        json ops = differ_.update(engine, engine.takeChanges());
        const bool sound = audioChanged(engine);
        const int percent = game::文字缩放百分比(engine.settings());
        const bool scaled = percent != textPercent_;
        textPercent_ = percent;
        if (ops.empty() && !sound && sfx.empty() && !scaled) return {};
        const json view = web::viewJson(percent);
        return web::diffMessage(std::move(ops), sound ? &audio_ : nullptr, sfx, scaled ? &view : nullptr);
    }

  private:
    bool audioChanged(plat::Engine& engine) {
        const uint64_t v = engine.audio().version();
        if (v == audioVersion_) return false;
        audioVersion_ = v;
        json now = web::audioJson(engine.audio());
        if (now == audio_) return false;
        audio_ = std::move(now);
        return true;
    }

    web::Differ differ_;
    bool started_ = false;
    uint64_t audioVersion_ = 0;
    json audio_;
    int textPercent_ = web::kDesignTextPercent;
};

struct Game {
    std::unique_ptr<plat::Engine> engine;
    std::unique_ptr<plat::OnlineServices> online;
    std::unique_ptr<Driver> driver;
    std::unique_ptr<plat::FramePacer> pacer;
    PageView view;
    bool viewOn = false;
    std::optional<int64_t> hiddenSince;  // wall-clock milliseconds
    app::web::TextPieces pieces;         // a long entry arriving in pieces
};

Game& game() {
    static Game g;
    return g;
}

std::string& replyBuffer() {
    static std::string s;
    return s;
}

const char* answer(std::string text) {
    replyBuffer() = std::move(text);
    return replyBuffer().c_str();
}

void saveNow(plat::Engine& engine) {
    if (auto* s = engine.root().getComponentInChildren<game::savs>(); s && s->alive()) s->存档();
}

// Options: {"seed":N, "clock":"ISO-8601", "scene":NAME, "set":["section.key=value",…],
// "services":"page"|"repeatable", "view":bool}. Empty on success, else the reason.
std::string start(const std::string& optionsText) {
    Game& g = game();
    if (g.engine) return "the game has started already";
    json o = json::parse(optionsText, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return "options: expected a JSON object";
    std::vector<std::string> sets;
    if (o.contains("set")) {
        if (!o["set"].is_array()) return "options: \"set\" must be a list of section.key=value texts";
        for (auto& s : o["set"]) {
            if (!s.is_string()) return "options: \"set\" must be a list of section.key=value texts";
            sets.push_back(s.get<std::string>());
        }
    }
    AppConfig config;
    std::string error;
    if (!loadConfig(std::nullopt, sets, config, error)) return error;
    plat::EngineConfig ec;
    ec.dataDir = plat::defaultDataDir();
    ec.seed = o.value("seed", uint64_t(1));
    if (o.contains("clock")) {
        auto dt =
            o["clock"].is_string() ? plat::DateTime::parse(o["clock"].get<std::string>()) : std::nullopt;
        if (!dt || dt->year() < 1970) return "options: \"clock\" must be an ISO-8601 date and time";
        ec.clockStartMillis = dt->toUnixMillis();
    }
    const std::string scene = o.value("scene", std::string(game::kLaunchScene));
    std::vector<std::string> names = game::sceneNames();
    names.push_back(kWebTestScene);
    if (std::find(names.begin(), names.end(), scene) == names.end()) return "options: unknown scene " + scene;

    game::GameConfig::current() = config.game;
    g.engine = std::make_unique<plat::Engine>(ec);
    plat::Engine& engine = *g.engine;
    if (o.value("services", std::string("page")) == "repeatable") {
        engine.services() = repeatableServices(engine);
    } else {
        plat::OnlineOptions online;
        online.servicesUrl = config.game.servicesUrl;
        online.clientId = config.game.loginClientId;
        online.connectTimeoutMs = config.game.connectTimeoutMs;
        online.readTimeoutMs = config.game.readTimeoutMs;
        online.adOverlay = o.value("view", false);
        online.adSeconds = config.game.adSeconds;
        g.online = std::make_unique<plat::OnlineServices>(engine, online);
    }
    game::registerScenes(engine);
    registerWebTestScene(engine);
    g.pacer = std::make_unique<plat::FramePacer>(engine.loop());
    g.viewOn = o.value("view", false);
    auto quitGame = [&engine] { game::saveAndQuit(engine); };
    g.driver = std::make_unique<Driver>(engine, DriverHooks{quitGame, liveRecordJson, setLiveRecordField});
    plat::log().info("phone build: seed {}, scene {}", ec.seed, scene);
    engine.loadScene(scene);
    return {};
}

}  // namespace
}  // namespace app

extern "C" {

// Starts the game once; returns "" or the reason it could not start.
EMSCRIPTEN_KEEPALIVE const char* idle_start(const char* options) {
    try {
        return app::answer(app::start(options ? options : "{}"));
    } catch (const std::exception& e) {
        return app::answer(std::string("start-up failed: ") + e.what());
    }
}

// One driver request line; returns its reply line.
EMSCRIPTEN_KEEPALIVE const char* idle_driver(const char* line) {
    app::Game& g = app::game();
    if (!g.driver) return app::answer(R"({"ok":false,"error":"the game has not started"})");
    return app::answer(g.driver->handle(line ? line : ""));
}

// Runs what is due by the page's clock `nowMs` (performance.now()); returns the milliseconds until the
// next frame is due, when there can next be something new to draw. A page that draws at most every
// `leastMs` (0: every frame) is given the first frame due that far off, and that wake runs every frame
// owed till then.
EMSCRIPTEN_KEEPALIVE double idle_frame(double nowMs, double leastMs) {
    app::Game& g = app::game();
    // A game that quit draws nothing more; the page looks again now and then.
    constexpr double kQuitWaitMs = 1000;
    if (!g.engine || g.engine->quitRequested()) return kQuitWaitMs;
    g.pacer->frame(nowMs);
    return g.pacer->planWake(nowMs, leastMs);
}

// Hands the page what changed in the tree since its last draw, all frames since then at once; 1 when a
// message went, 0 when nothing visible changed.
EMSCRIPTEN_KEEPALIVE int idle_draw() {
    app::Game& g = app::game();
    if (!g.engine || !g.viewOn) return 0;
    std::string m = g.view.take(*g.engine);
    if (m.empty()) return 0;
    idle_page_deliver(m.data(), int(m.size()));
    return 1;
}

// One input message of the renderer, as the web view's tabs send them.
EMSCRIPTEN_KEEPALIVE void idle_input(const char* message) {
    app::Game& g = app::game();
    if (!g.engine || !message) return;
    std::string why;
    auto ev = app::web::parseInput(message, &why);
    if (ev) {
        ev = g.pieces.add(std::move(*ev), &why);
        if (!ev && why.empty()) return;  // more of a long entry to come
    }
    if (!ev || !app::web::applyInput(*g.engine, *ev, &why)) plat::log().info("page input ignored: {}", why);
}

// The page was hidden (1) or shown again (0). Hidden time is absence: the game saves as the page goes,
// and on its return after a while the main scene starts again, so that its time query and offline
// reward pay for the time away exactly once.
EMSCRIPTEN_KEEPALIVE void idle_visibility(int hidden) {
    app::Game& g = app::game();
    if (!g.engine) return;
    plat::Engine& engine = *g.engine;
    if (hidden) {
        g.pacer->pause();
        if (!g.hiddenSince) g.hiddenSince = engine.clock().nowUnixMillis();
        app::saveNow(engine);
        return;
    }
    if (!g.hiddenSince) return;
    const int64_t away = engine.clock().nowUnixMillis() - *g.hiddenSince;
    g.hiddenSince.reset();
    if (away >= app::kLeastAbsenceMillis && engine.sceneName() == game::kMainScene) {
        plat::log().info("page shown again after {} s: the main scene starts again", away / 1000);
        engine.loadScene(game::kMainScene);
    }
}

// The page is going away (closed, reloaded, frozen): save what there is.
EMSCRIPTEN_KEEPALIVE void idle_save() {
    if (app::game().engine) app::saveNow(*app::game().engine);
}
}
