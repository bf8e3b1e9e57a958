/*
 * Reads a time service's reply, measures an absence against it and works out what that absence
 * pays. Reply text becomes milliseconds, then a DateTime; two DateTimes give a 时间参数, which 离线秒数
 * caps and folds back into seconds for the reward sums. Nothing is kept here between calls: what
 * changes is the record, the settings store or the argument passed in.
 */
#include "online/time_rules.h"

#include <cmath>

#include "platform/number_text.h"
#include "platform/settings_store.h"
#include "platform/utf8.h"
#include "state/record.h"

namespace game {

namespace {

constexpr std::string_view k时间标记 = "{\"t\":\"";
constexpr std::string_view k时间结尾 = "\"}}";
constexpr int64_t k一天 = 86400;

}  // namespace

std::optional<int64_t> 解析网络时间(std::string_view reply) {
    const size_t marker = reply.find(k时间标记);
    // find() gives a byte offset, so the prefix is counted in characters; multibyte text ahead of
    // the marker does not shift the expected position.
    if (marker == std::string_view::npos || plat::utf8::characters(reply.substr(0, marker)) != k时间标记位置)
        return std::nullopt;
    const size_t from = marker + k时间标记.size();
    const size_t end = reply.find(k时间结尾, from);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view digits = reply.substr(from, end - from);
    // Fifteen digits reach past the year 30000: more is no time this game can mean.
    if (digits.empty() || digits.size() > 15) return std::nullopt;
    int64_t ms = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        ms = ms * 10 + (c - '0');
    }
    for (char c : reply.substr(end + k时间结尾.size()))
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return std::nullopt;
    return ms;
}

plat::DateTime 网络时间(int64_t millis) {
    return plat::DateTime::fromUnixMillis(millis);
}

时间参数 时间对比(plat::DateTime 离线时间, plat::DateTime 当前时间) {
    if (离线时间 > 当前时间) return {};
    // For example, 90061 seconds apart gives 25 hours, 1 minute, 1 second.
    const int64_t d = 当前时间.seconds - 离线时间.seconds;
    时间参数 t;
    const int64_t hours = d / 3600;
    // Clamped before the narrowing, so a huge gap still fits an int.
    t.小时 = hours > 2000000000 ? 2000000000 : int(hours);
    t.分钟 = int(d / 60 % 60);
    t.秒 = int(d % 60);
    return t;
}

bool 需要每日重置(const 基础& r, plat::DateTime N) {
    // The division drops the remainder: 86399 seconds is still 0 days, and a 广告时间 later than N
    // never reaches 1.
    return (N.seconds - r.广告时间.seconds) / k一天 >= 1;
}

void 每日重置(基础& r, plat::SettingsStore& settings, plat::DateTime N) {
    r.广告时间 = N.date();
    r.钻石广告观看次数 = 0;
    r.钻石广告累计观看次数 = 0;
    r.离线奖励广告观看次数 = 0;
    r.英雄广告观看次数 = 0;
    r.装备广告观看次数 = 0;
    r.技能自选书是否购买 = false;
    r.历战副本进入次数 = 5;
    r.梦境副本进入次数 = 5;
    r.梦境副本是否通关 = false;
    r.历战副本最大通关 = 0;
    settings.set(k上传次数, k每日次数);
    settings.set(k下载次数, k每日次数);
    settings.set(k自动点击, 0);
    // Stage 25 becomes 15 and 11 becomes 1, while 10 or less stays, so the result never falls
    // below 1.
    if (r.轮回所需关卡 > 10) r.轮回所需关卡 -= 10;
    for (角色& h : r.角色) {
        h.技能二更换次数 = 0;
        h.技能三更换次数 = 0;
    }
}

int 离线秒数(时间参数& t) {
    // Only the hours are tested: 24:59:59 pays its full 89999 seconds, 25:00:00 pays 86400. The
    // cut also keeps the multiplication below within an int.
    if (t.小时 > 24) {
        t = {24, 0, 0};
        return 86400;
    }
    return t.小时 * 3600 + t.分钟 * 60 + t.秒;
}

double 离线伤害上限() {
    return plat::roundHalfEven(std::pow(1.5, 179) * 100000 * 360);
}

// Each array counts only finished periods: 100 seconds at period 7 is 14 ticks, at level 3 makes
// 42, and a bonus of 0.5 raises it to 63.
std::array<double, 6> 离线混沌之气(const 基础& r, int a, double 灵气获得加成) {
    const double q = 1 + 灵气获得加成;
    // In 64 bits: a day's ticks times a high level would overflow an int.
    auto ticks = [a](int period, int level) { return double(int64_t(a / period) * level); };
    return {q * ticks(3, r.凡品聚灵阵等级), q * ticks(4, r.灵品聚灵阵等级),  q * ticks(7, r.圣品聚灵阵等级),
            q * ticks(8, r.仙品聚灵阵等级), q * ticks(11, r.神品聚灵阵等级), q * ticks(12, r.混沌聚灵阵等级)};
}

std::string 离线时间文字(const 时间参数& t) {
    return "离线" + std::to_string(t.小时) + "小时" + std::to_string(t.分钟) + "分钟" + std::to_string(t.秒) +
           "秒\n获得以下奖励：";
}

}  // namespace game
