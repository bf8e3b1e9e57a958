// HTTP replies as the game's socket client reads them (by length, chunked, or up to the close), and the
// bodies behind them: the time service's, and the login, profile and play-time services' JSON. A reply
// that is not HTTP is refused with a reason; a body that is not what a service sends is a failure the
// player sees as one, never a crash.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "online/time_rules.h"
#include "platform/log.h"
#include "platform/net_clients.h"
#include "platform/online_services.h"

namespace {

// Answers every GET with the reply under test, as the socket client would after reading it.
class ReplyClient final : public plat::HttpClient {
  public:
    explicit ReplyClient(plat::HttpResponse r) : reply_(std::move(r)) {}
    void get(const std::string&, int, std::function<void(plat::HttpResponse)> done) override { done(reply_); }

  private:
    plat::HttpResponse reply_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    plat::HttpResponse r;
    if (!plat::parseHttpReply(raw, r.status, r.body, r.error)) {
        if (r.error.empty()) fuzz::finding("a refused reply has no reason");
        r = {false, 0, {}, r.error};
    } else {
        if (r.status < 0 || r.status > 999)
            fuzz::finding("a status outside three digits: " + std::to_string(r.status));
        if (r.body.size() > raw.size()) fuzz::finding("a body longer than the reply");
        r.ok = true;
    }
    if (r.ok && r.status == 200) (void)game::解析网络时间(r.body);

    auto http = std::make_shared<ReplyClient>(r);
    bool answered = false;
    plat::makeHttpLogin(http, "http://127.0.0.1:8081", "idle-game-local", 1000)
        ->login([&](plat::LoginProfile p) {
            answered = true;
            if (!p.ok && p.error.empty()) fuzz::finding("a failed login without a reason");
        });
    if (!answered) fuzz::finding("the login never answered");
    answered = false;
    plat::makeHttpPlayTime(http, "http://127.0.0.1:8081", "idle-game-local", 1000)->check("道友", [&](int) {
        answered = true;
    });
    if (!answered) fuzz::finding("the play-time check never answered");
    return 0;
}
