#pragma once
// The arithmetic of network time and offline progress apart from the screens: the strict reading of
// the time service's reply, the absence as hours, minutes and seconds, the daily reset, and the pieces
// of the offline reward that do not touch the battle.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "state/registries.h"

namespace plat {
class SettingsStore;
}

namespace game {

struct 基础;

// Where the time object of the configured service's reply begins, in characters.
inline constexpr size_t k时间标记位置 = 75;

// The milliseconds of a time reply: the first {"t":" must begin at character 75, decimal digits only
// (1 to 15 of them) must follow up to "}}, and nothing but white space may come after. Anything else
// is no time at all.
std::optional<int64_t> 解析网络时间(std::string_view reply);

// The network time N of a reply's milliseconds: added to 1970-01-01 08:00:00, the game's UTC+8 wall time.
plat::DateTime 网络时间(int64_t millis);

// (0, 0, 0) when 离线时间 is later than 当前时间; otherwise the difference as (whole days × 24 + hours,
// minutes, seconds).
时间参数 时间对比(plat::DateTime 离线时间, plat::DateTime 当前时间);

// Whole days from 广告时间 to N are at least one.
bool 需要每日重置(const 基础& r, plat::DateTime N);
// The daily reset: counters, entries, the settings store's daily keys, the reincarnation stage (once,
// however many days passed) and the second and third skill-change counts.
void 每日重置(基础& r, plat::SettingsStore& settings, plat::DateTime N);

// The paid absence: more than 24 whole hours pays exactly 24 hours. `参数` is updated to what the
// panel shows; the result is in seconds.
int 离线秒数(时间参数& 参数);

// The cap of the offline damage total: round(1.5^179 × 100000 × 360).
double 离线伤害上限();

// The six chaos-qi gains of an absence of `a` seconds, in grade order (integer divisions of a by each
// array's period, times its level, times 1 + the spirit bonus).
std::array<double, 6> 离线混沌之气(const 基础& r, int a, double 灵气获得加成);

// The offline panel's first line for a paid absence.
std::string 离线时间文字(const 时间参数& 参数);

// The settings store's daily keys.
inline constexpr const char* k上传次数 = "上传次数";
inline constexpr const char* k下载次数 = "下载次数";
inline constexpr const char* k自动点击 = "自动点击";
inline constexpr int k每日次数 = 3;

}  // namespace game
