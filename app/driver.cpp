#include "app/driver.h"

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/tree_json.h"
#include "platform/input.h"
#include "platform/log.h"

namespace app {
namespace {

using json = nlohmann::ordered_json;

// A refusal: becomes {"ok":false,"error":message}.
struct Refusal {
    std::string message;
};

constexpr int64_t kMaxSteps = 1'000'000'000;  // about 230 days of simulated time in one request
constexpr double kMaxSeconds = 20'000'000.0;  // the same bound in seconds
constexpr size_t kMaxLine = 4 * 1024 * 1024;  // longer lines are refused, not buffered
// Values are written back out recursively (`set` hands its value on as text), so a line nested deeper
// than any request needs is refused before it is read rather than run the stack out.
constexpr int kMaxDepth = 64;

bool nestedTooDeeply(std::string_view text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

const json& field(const json& req, const char* name) {
    auto it = req.find(name);
    if (it == req.end()) throw Refusal{std::string("missing \"") + name + "\""};
    return *it;
}

std::string stringField(const json& req, const char* name) {
    const json& v = field(req, name);
    if (!v.is_string()) throw Refusal{std::string("\"") + name + "\" must be a string"};
    return v.get<std::string>();
}

// The node at a path, refused when it is missing or already on its way out.
plat::Node& nodeAt(plat::Engine& engine, const std::string& path) {
    plat::Node* n = path.empty() ? nullptr : engine.find(path);
    if (!n || n->destroyed()) throw Refusal{"no node at path '" + path + "'"};
    return *n;
}

// What a player's touch or typing does there; refused as the player would be.
void playerInput(plat::Node& n, const plat::input::Action& a) {
    if (std::string why = plat::input::apply(n, a); !why.empty()) throw Refusal{std::move(why)};
}

void collectByName(const plat::Node& n, std::string_view name, json& out) {
    for (auto& ch : n.children()) {
        if (ch->destroyed() || !ch->activeSelf()) continue;
        if (ch->name() == name) out.push_back(ch->path());
        collectByName(*ch, name, out);
    }
}

std::string dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

Driver::Driver(plat::Engine& engine, DriverHooks hooks) : engine_(engine), hooks_(std::move(hooks)) {}

std::string Driver::handle(std::string_view line) {
    json reply = {{"ok", true}};
    try {
        if (line.size() > kMaxLine) throw Refusal{"line too long"};
        if (nestedTooDeeply(line))
            throw Refusal{"malformed JSON: nested more than " + std::to_string(kMaxDepth) + " levels deep"};
        json req;
        try {
            req = json::parse(line);
        } catch (const json::parse_error& e) {
            // what() leads with the library's own tag; the reader only needs the position and reason.
            std::string what = e.what();
            if (size_t tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos)
                what.erase(0, tag + 2);
            throw Refusal{"malformed JSON: " + what};
        }
        if (!req.is_object()) throw Refusal{"expected a JSON object with \"op\""};
        const std::string op = stringField(req, "op");
        plat::Loop& loop = engine_.loop();

        if (op == "step") {
            const json& n = field(req, "n");
            if (!n.is_number_integer()) throw Refusal{"\"n\" must be a whole number of steps"};
            if (n.is_number_unsigned() ? n.get<uint64_t>() > uint64_t(kMaxSteps)
                                       : (n.get<int64_t>() < 0 || n.get<int64_t>() > kMaxSteps))
                throw Refusal{"\"n\" must be from 0 to " + std::to_string(kMaxSteps)};
            // One step at a time so that a quit during the run stops it where the game quit.
            for (int64_t i = n.get<int64_t>(); i > 0 && !engine_.quitRequested(); --i) loop.advanceSteps(1);
            reply["steps"] = loop.steps();
        } else if (op == "advance") {
            const json& s = field(req, "seconds");
            if (!s.is_number()) throw Refusal{"\"seconds\" must be a number"};
            double secs = s.get<double>();
            if (!std::isfinite(secs) || secs < 0 || secs > kMaxSeconds)
                throw Refusal{"\"seconds\" must be from 0 to " + std::to_string(int64_t(kMaxSeconds))};
            int64_t ticks = int64_t(std::llround(secs * double(plat::Loop::kTicksPerSecond)));
            // In chunks of one step, for the same reason as "step".
            while (ticks > 0 && !engine_.quitRequested()) {
                int64_t chunk = std::min<int64_t>(ticks, plat::Loop::kStepTicks);
                loop.advanceTicks(chunk);
                ticks -= chunk;
            }
        } else if (op == "click") {
            playerInput(nodeAt(engine_, stringField(req, "path")), {.kind = plat::input::Kind::Click});
        } else if (op == "press" || op == "release") {
            const auto kind = op == "press" ? plat::input::Kind::Press : plat::input::Kind::Release;
            playerInput(nodeAt(engine_, stringField(req, "path")), {.kind = kind});
        } else if (op == "toggle") {
            const std::string path = stringField(req, "path");
            const json& on = field(req, "on");
            if (!on.is_boolean()) throw Refusal{"\"on\" must be true or false"};
            playerInput(nodeAt(engine_, path), {.kind = plat::input::Kind::Toggle, .on = on.get<bool>()});
        } else if (op == "slider") {
            const std::string path = stringField(req, "path");
            const json& v = field(req, "value");
            if (!v.is_number() || !std::isfinite(v.get<double>()))
                throw Refusal{"\"value\" must be a number"};
            playerInput(nodeAt(engine_, path),
                        {.kind = plat::input::Kind::Slider, .value = float(v.get<double>())});
        } else if (op == "swipe") {
            const std::string path = stringField(req, "path");
            const json& dy = field(req, "dy");
            if (!dy.is_number() || !std::isfinite(dy.get<double>()) || std::fabs(dy.get<double>()) > 1e6)
                throw Refusal{"\"dy\" must be a number of canvas units"};
            playerInput(nodeAt(engine_, path),
                        {.kind = plat::input::Kind::Swipe, .value = float(dy.get<double>())});
        } else if (op == "input") {
            const std::string path = stringField(req, "path");
            const std::string text = stringField(req, "text");
            playerInput(nodeAt(engine_, path), {.kind = plat::input::Kind::Text, .text = text});
        } else if (op == "text") {
            const std::string path = stringField(req, "path");
            plat::Node& n = nodeAt(engine_, path);
            if (auto* t = n.text())
                reply["text"] = t->text();
            else if (auto* f = n.inputField())
                reply["text"] = f->password() ? maskedText(f->text()) : f->text();
            else
                throw Refusal{"node '" + path + "' has no text"};
        } else if (op == "find") {
            const std::string name = stringField(req, "name");
            json paths = json::array();
            if (engine_.root().activeSelf()) collectByName(engine_.root(), name, paths);
            reply["paths"] = std::move(paths);
        } else if (op == "tree") {
            reply["tree"] = nodeTree(engine_.root());
        } else if (op == "record") {
            std::optional<std::string> text = hooks_.recordJson ? hooks_.recordJson() : std::nullopt;
            if (!text) throw Refusal{"no live record in scene '" + engine_.sceneName() + "'"};
            reply["record"] = std::move(*text);
        } else if (op == "set") {
            const std::string name = stringField(req, "field");
            const json& value = field(req, "value");
            if (!hooks_.setField) throw Refusal{"no live record in scene '" + engine_.sceneName() + "'"};
            std::string why;
            if (!hooks_.setField(name, dump(value), why)) throw Refusal{why};
        } else if (op == "scene") {
            reply["scene"] = engine_.sceneName();
        } else if (op == "back") {
            engine_.pressBack();
        } else if (op == "quit") {
            if (hooks_.quitGame) hooks_.quitGame();
            engine_.quit();
            finished_ = true;
        } else {
            throw Refusal{
                "unknown op '" + op +
                "' (known: step, advance, click, press, release, toggle, slider, input, text, find, "
                "tree, record, set, scene, back, quit)"};
        }
    } catch (const Refusal& r) {
        reply = {{"ok", false}, {"error", r.message}};
    } catch (const std::exception& e) {
        // A fault inside the game: report it and keep the session going.
        plat::log().error("driver request failed: {}", e.what());
        reply = {{"ok", false}, {"error", std::string("internal error: ") + e.what()}};
    }
    return dump(reply);
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

int runHeadless(Driver& driver, int inFd, int outFd, const std::atomic<bool>& stop,
                std::function<void()> quitGame) {
    std::string buf;
    bool skipping = false;  // inside a line that grew past the limit
    char chunk[65536];
    auto reply = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string out = driver.handle(line);
        out += '\n';
        return writeAll(outFd, out);
    };
    for (;;) {
        if (stop.load()) break;
        // A stop signal that lands between the check above and a blocking read would be lost, and the
        // game would wait for input that never comes instead of saving and quitting: wait in short
        // slices, so the flag is seen within one of them whenever the signal came.
        pollfd in{inFd, POLLIN, 0};
        int ready = ::poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) {
            plat::log().error("waiting for driver input failed: errno {}", errno);
            break;
        }
        if (ready <= 0) continue;
        ssize_t n = ::read(inFd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;  // a signal: `stop` tells whether to end
            plat::log().error("reading driver input failed: errno {}", errno);
            break;
        }
        if (n == 0) {
            if (!buf.empty() && !skipping && !driver.finished()) reply(buf);
            break;
        }
        size_t start = 0;
        for (size_t i = 0; i < size_t(n); ++i) {
            if (chunk[i] != '\n') continue;
            if (skipping) {
                skipping = false;
                buf.clear();
                if (!writeAll(outFd, "{\"ok\":false,\"error\":\"line too long\"}\n")) return 0;
            } else {
                buf.append(chunk + start, i - start);
                bool written = reply(buf);
                buf.clear();
                if (!written) {
                    // Nobody reads the replies any more: end as at the end of input.
                    if (quitGame && !driver.finished()) quitGame();
                    return 0;
                }
            }
            start = i + 1;
            if (driver.finished()) return 0;
        }
        if (!skipping) {
            buf.append(chunk + start, size_t(n) - start);
            if (buf.size() > kMaxLine) {
                skipping = true;
                buf.clear();
            }
        }
    }
    if (quitGame && !driver.finished()) quitGame();
    return 0;
}

}  // namespace app
