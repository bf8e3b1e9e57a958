/*
 * Builds a set of services whose HTTP GETs are answered from the engine's clock: the null
 * services, with their HTTP client replaced by one that ignores the address and wraps the current
 * time in a reply text.
 */
#include "app/repeatable_services.h"

#include <string_view>

#include "online/time_rules.h"

namespace app {

namespace {

class ClockTime final : public plat::HttpClient {
  public:
    explicit ClockTime(plat::Engine& engine) : engine_(engine) {}
    void get(const std::string&, int, std::function<void(plat::HttpResponse)> done) override {
        if (!done) return;
        plat::Engine* e = &engine_;
        // The clock is read when the posted task runs, not when the request is made. The task
        // holds the engine pointer, not this client.
        engine_.post([e, done = std::move(done)] {
            plat::HttpResponse r;
            r.ok = true;
            r.status = 200;
            r.body = timeReplyText(e->clock().nowUnixMillis());
            done(std::move(r));
        });
    }

  private:
    plat::Engine& engine_;
};

}  // namespace

std::string timeReplyText(int64_t unixMillis) {
    // Constant ASCII up to the time object, so that it starts at the character the game looks at.
    static constexpr std::string_view prefix =
        R"({"service":"idle-services","api":"time","zone":"UTC+8","state":"ok","data":)";
    static_assert(prefix.size() == game::k时间标记位置);
    std::string out(prefix);
    out += R"({"t":")";
    // Times before 1970 become 0; 1500 goes out as the string "1500", not as a number.
    out += std::to_string(unixMillis < 0 ? 0 : unixMillis);
    out += R"("}})";
    return out;
}

plat::Services repeatableServices(plat::Engine& engine) {
    plat::Engine* e = &engine;
    plat::Services s = plat::nullServices([e](std::function<void()> fn) { e->post(std::move(fn)); });
    s.http = std::make_shared<ClockTime>(engine);
    return s;
}

}  // namespace app
