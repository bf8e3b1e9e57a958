// The time service's reply as the game reads it: strictly, or not at all. A time it takes goes into
// the record (the offline-reward time, the daily reset), so the record must still save and load with
// it; and every reply idle-services writes reads back to the time it was written for.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "online/time_rules.h"
#include "platform/log.h"
#include "services/time_reply.h"
#include "state/record.h"
#include "state/save_codec.h"

namespace {

void checkTime(int64_t ms) {
    const plat::DateTime n = game::网络时间(ms);
    game::基础 r = game::新建记录(plat::DateTime::fromUnixMillis(1797525007000));
    r.离线奖励获取时间 = n;
    r.广告时间 = n.date();
    game::时间参数 absence = game::时间对比(r.存档时间, n);
    if (absence.小时 < 0 || absence.分钟 < 0 || absence.秒 < 0) fuzz::finding("a negative absence");
    const int paid = game::离线秒数(absence);
    // Only more than 24 whole hours is capped, so up to 24:59:59 is paid.
    if (paid < 0 || paid >= 25 * 3600) fuzz::finding("an absence paid past the cap: " + std::to_string(paid));
    (void)game::离线时间文字(absence);
    r.存档时间 = n;
    std::string why;
    auto back = game::decodeSave(game::encodeSave(r), &why);
    if (!back) fuzz::finding("a record holding network time " + std::to_string(ms) + " does not load", why);
    if (back->离线奖励获取时间 != n || back->存档时间 != n)
        fuzz::finding("network time " + std::to_string(ms) + " comes back from the save as another time");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (auto ms = game::解析网络时间(reply)) {
        if (*ms < 0) fuzz::finding("a negative time was read");
        checkTime(*ms);
    }
    // The server's own reply for a time taken from the input's first bytes.
    if (size >= 8) {
        int64_t raw;
        std::memcpy(&raw, data, 8);
        const int64_t ms = int64_t(uint64_t(raw) % 1'000'000'000'000'000ull);  // up to 15 digits
        const auto read = game::解析网络时间(svc::timeReplyJson(ms));
        if (read != ms)
            fuzz::finding("the server's reply for " + std::to_string(ms) + " reads as another time");
    }
    return 0;
}
