/*
 * Simulates rewarded videos and asks a web service for logins and play-time codes. A video holds
 * the single busy slot until its wrapped callback runs, which frees the slot before the game hears
 * the result. Login chains two GETs, the token from the first feeding the second, while the
 * play-time check needs one. Both read replies through the same tolerant JSON helpers, so a
 * malformed body becomes an error result and not an exception.
 */
#include "platform/online_services.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace plat {

namespace {

using json = nlohmann::json;

// ---- the rewarded video -------------------------------------------------------------------------------

// The overlay a player watches: a countdown, and a close button that ends the video early without a
// reward. It reports exactly once: at the end, at the close, or (unrewarded) when a scene load takes it.
class AdVideo final : public Component {
  public:
    // Non-empty means the result is still owed. Each path that reports first moves it out and
    // nulls it, which is what keeps the report single.
    std::function<void(bool)> finish;
    // An absolute time on the engine loop's clock, not a duration.
    double endsAt = 0;
    Text* countdown = nullptr;

    void update(float) override {
        const double left = endsAt - engine().loop().seconds();
        if (left <= 0) return end(true);
        // Rounding up keeps the display from reaching 0 while time remains: 4.2 seconds left shows
        // 5, and 0.3 shows 1. The text is rebuilt only when this whole number changes.
        const int shown = int(std::ceil(left));
        if (shown != lastShown_) {
            lastShown_ = shown;
            countdown->setText("广告播放中，" + std::to_string(shown) + "秒后获得奖励");
        }
    }
    void closeEarly() { end(false); }
    void onDestroy() override {
        if (!finish) return;
        // Torn down with its scene: nothing was earned, and the game hears so on the next pass.
        auto f = std::move(finish);
        finish = nullptr;
        engine().post([f = std::move(f)] { f(false); });
    }

  private:
    // Shared by the countdown and the close button; whichever comes second finds finish empty and
    // does nothing. The callback is taken out before the node is destroyed, so onDestroy has
    // nothing left to report, and it is called last from a local, so it needs no member of this
    // component by then.
    void end(bool rewarded) {
        if (!finish) return;
        auto f = std::move(finish);
        finish = nullptr;
        node().destroy();
        f(rewarded);
    }
    // No countdown value is negative, so the first update always writes the text.
    int lastShown_ = -1;
};

// Runs one video at a time, either as an overlay on the engine's root or as a bare timer that
// always ends in a reward. It must be owned by a shared_ptr, because the end-of-video callback
// finds its way back through weak_from_this.
class AdStandIn final : public Advertising, public std::enable_shared_from_this<AdStandIn> {
  public:
    AdStandIn(Engine& engine, bool overlay, double seconds)
        : engine_(engine), overlay_(overlay), seconds_(seconds) {}
    // Uses the same owner pointer that show() gives to addTimer, since the loop would otherwise
    // keep a timer registered for a dead object.
    ~AdStandIn() override { engine_.loop().cancelOwner(this); }

    void initialise() override {
        if (!initialised_) log().info("rewarded video: {} stand-in ready", overlay_ ? "overlay" : "timed");
        initialised_ = true;
    }

    void show(const std::string& kind, std::function<void(bool)> rewarded) override {
        if (busy_) {
            // One reward slot: a second video while one plays earns nothing.
            log().info("rewarded video {} refused: another one is playing", kind);
            // Posted rather than called here, so the caller gets its refusal the same way as other
            // results, outside its own call to show().
            if (rewarded) engine_.post([rewarded = std::move(rewarded)] { rewarded(false); });
            return;
        }
        busy_ = true;
        std::weak_ptr<AdStandIn> self = weak_from_this();
        // The overlay belongs to the scene tree and can outlive this object, hence the weak
        // pointer: the game is still told, and only the busy flag is skipped. The flag is cleared
        // before the game's callback runs, so that callback may start the next video straight
        // away.
        auto finish = [self, kind, rewarded = std::move(rewarded)](bool valid) {
            if (auto s = self.lock()) s->busy_ = false;
            log().info("rewarded video {} ended: {}", kind, valid ? "reward" : "no reward");
            if (rewarded) rewarded(valid);
        };
        if (overlay_) {
            showOverlay(std::move(finish));
        } else {
            engine_.loop().addTimer(this, seconds_, 0, [finish = std::move(finish)] { finish(true); });
        }
    }

    void setOverlaySeconds(double s) { overlaySeconds_ = s; }

  private:
    void showOverlay(std::function<void(bool)> finish) {
        Node& shade = ui::modal(engine_.root(), "广告视频");
        shade.setSiblingIndex(int(engine_.root().children().size()) - 1);
        Node& card = ui::panel(shade, "视频", {90, 560, 900, 800}, {24, 28, 48, 255});
        ui::label(card, "标题", {0, 40, 900, 80}, "激励视频", 48, ui::palette::kGold);
        ui::panel(card, "画面", {60, 150, 780, 400}, {10, 12, 24, 255});
        ui::label(card, "画面文字", {60, 300, 780, 100}, "▶ 视频播放中", 44, ui::palette::kTextDim);
        Node& count = ui::label(card, "倒计时", {0, 570, 900, 70}, "", 34, ui::palette::kText);
        // The component sits on the shade, the root of the whole overlay, so destroying its node
        // takes the card and the close button too. That button holds a plain reference to the
        // component, which relies on both living in this one subtree.
        AdVideo& video = shade.addComponent<AdVideo>();
        video.finish = std::move(finish);
        video.endsAt = engine_.loop().seconds() + overlaySeconds_;
        video.countdown = count.text();
        ui::button(
            card, "关闭", {300, 670, 300, 100}, "关闭（无奖励）", [&video] { video.closeEarly(); },
            ui::palette::kDanger, 32);
    }

    Engine& engine_;
    bool overlay_;
    double seconds_;
    // Used by the overlay only; the timed form runs for seconds_ instead.
    double overlaySeconds_ = 5;
    bool busy_ = false;
    bool initialised_ = false;
};

// ---- login and play time over HTTP --------------------------------------------------------------------

std::optional<json> parseObject(const HttpResponse& r) {
    // Here ok means only that some reply arrived; the HTTP status is not consulted, so the code
    // inside the body decides. Parsing has exceptions turned off and yields a discarded value for
    // bad JSON, and arrays or bare values are rejected so that callers can look up keys.
    if (!r.ok) return std::nullopt;
    json j = json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// A missing code, or one that is not an integer such as "0" in quotes, gives -1. That never equals
// the 0 login needs for success, and it matches kPlayTimeUnavailable for the play-time check.
int codeOf(const json& j) {
    auto it = j.find("code");
    return it != j.end() && it->is_number_integer() ? it->get<int>() : -1;
}

std::string stringOf(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class HttpLogin final : public LoginService {
  public:
    HttpLogin(std::shared_ptr<HttpClient> http, std::string base, std::string clientId, int timeoutMs)
        : http_(std::move(http)),
          base_(std::move(base)),
          clientId_(std::move(clientId)),
          timeout_(timeoutMs) {}

    void login(std::function<void(LoginProfile)> done) override {
        // The callbacks capture copies of the client, the address and the timeout instead of this,
        // so the login can finish even if this object is gone. The timeout applies to each of the
        // two requests separately.
        auto http = http_;
        std::string profileBase = base_ + "/profile?access_token=";
        int timeout = timeout_;
        http_->get(base_ + "/login?client_id=" + urlEncode(clientId_), timeout_,
                   [http, profileBase, timeout, done = std::move(done)](HttpResponse r) mutable {
                       LoginProfile p;
                       auto j = parseObject(r);
                       if (!j) {
                           p.error = r.ok ? "login: unreadable reply" : "login: " + r.error;
                           return done(std::move(p));
                       }
                       const std::string token = stringOf(*j, "access_token");
                       // Success takes both code 0 and a token. A reply with code 0 but no token
                       // is therefore reported as "login refused (code 0)", with serviceError set
                       // because the service did answer.
                       if (codeOf(*j) != 0 || token.empty()) {
                           p.serviceError = true;
                           p.error = "login refused (code " + std::to_string(codeOf(*j)) + ")";
                           return done(std::move(p));
                       }
                       http->get(
                           profileBase + urlEncode(token), timeout,
                           [done = std::move(done)](HttpResponse pr) mutable {
                               LoginProfile q;
                               auto pj = parseObject(pr);
                               if (!pj) {
                                   q.error = pr.ok ? "profile: unreadable reply" : "profile: " + pr.error;
                                   return done(std::move(q));
                               }
                               if (codeOf(*pj) != 0) {
                                   q.serviceError = true;
                                   q.error = "profile refused (code " + std::to_string(codeOf(*pj)) + ")";
                                   return done(std::move(q));
                               }
                               q.ok = true;
                               q.unionId = stringOf(*pj, "unionid");
                               q.nickname = stringOf(*pj, "nickname");
                               done(std::move(q));
                           });
                   });
    }

  private:
    std::shared_ptr<HttpClient> http_;
    std::string base_, clientId_;
    int timeout_;
};

class HttpPlayTime final : public PlayTimeService {
  public:
    HttpPlayTime(std::shared_ptr<HttpClient> http, std::string base, std::string clientId, int timeoutMs)
        : http_(std::move(http)),
          base_(std::move(base)),
          clientId_(std::move(clientId)),
          timeout_(timeoutMs) {}

    void check(const std::string& userId, std::function<void(int)> done) override {
        http_->get(base_ + "/playtime?client_id=" + urlEncode(clientId_) + "&user_id=" + urlEncode(userId),
                   timeout_, [done = std::move(done)](HttpResponse r) {
                       auto j = parseObject(r);
                       // No reply and an unreadable one both become the unavailable code;
                       // otherwise the service's own code is passed on without interpretation.
                       int code = j ? codeOf(*j) : kPlayTimeUnavailable;
                       if (!j) log().info("play-time check: {}", r.ok ? "unreadable reply" : r.error);
                       if (done) done(code);
                   });
    }

  private:
    std::shared_ptr<HttpClient> http_;
    std::string base_, clientId_;
    int timeout_;
};

// The request paths begin with "/", so a base ending in "api//" is cut to "api" to avoid doubled
// slashes.
std::string withoutTrailingSlash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// Works byte by byte, keeping letters, digits and - _ . ~ as they are. A space (0x20) becomes
// "%20", and a two-byte UTF-8 character C3 A9 becomes "%C3%A9". The unsigned cast matters: where
// char is signed, a byte above 0x7F would be negative and u >> 4 would index outside the hex
// table.
std::string urlEncode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
            u == '_' || u == '.' || u == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::shared_ptr<Advertising> makeAdStandIn(Engine& engine, bool overlay, double seconds) {
    return std::make_shared<AdStandIn>(engine, overlay, seconds);
}

// Unlike the other overload, which leaves the overlay at its default 5 seconds, this one takes
// that length from the options too.
std::shared_ptr<Advertising> makeAdStandIn(Engine& engine, const OnlineOptions& o) {
    auto ads = std::make_shared<AdStandIn>(engine, o.adOverlay, o.adSeconds);
    ads->setOverlaySeconds(o.overlaySeconds);
    return ads;
}

std::shared_ptr<LoginService> makeHttpLogin(std::shared_ptr<HttpClient> http, std::string baseUrl,
                                            std::string clientId, int timeoutMs) {
    return std::make_shared<HttpLogin>(std::move(http), withoutTrailingSlash(std::move(baseUrl)),
                                       std::move(clientId), timeoutMs);
}

std::shared_ptr<PlayTimeService> makeHttpPlayTime(std::shared_ptr<HttpClient> http, std::string baseUrl,
                                                  std::string clientId, int timeoutMs) {
    return std::make_shared<HttpPlayTime>(std::move(http), withoutTrailingSlash(std::move(baseUrl)),
                                          std::move(clientId), timeoutMs);
}

}  // namespace plat
