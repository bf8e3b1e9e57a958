#include "growth/skill_slot_rules.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>

namespace game {

namespace {
constexpr int k最高价格 = 10;
constexpr int k上限基数 = 100;
}  // namespace

int* 技能栏技能(角色& h, int s) {
    return s == 1 ? &h.技能一 : s == 2 ? &h.技能二 : s == 3 ? &h.技能三 : nullptr;
}

int* 技能栏等级(角色& h, int s) {
    return s == 1 ? &h.技能一等级 : s == 2 ? &h.技能二等级 : s == 3 ? &h.技能三等级 : nullptr;
}

int* 技能栏更换次数(角色& h, int s) {
    return s == 1 ? &h.技能一更换次数 : s == 2 ? &h.技能二更换次数 : s == 3 ? &h.技能三更换次数 : nullptr;
}

int 技能更换价格(int c) {
    // A negative count exists only in a damaged save; it must not make a draw free or pay diamonds out.
    const int64_t next = int64_t(c) + 1;
    return int(std::clamp<int64_t>(next, 1, k最高价格));
}

int64_t 技能等级上限(const 基础& r) {
    return int64_t(r.角色技能等级上限) + k上限基数;
}

技能升级结果 技能升级(基础& r, 角色& h, int s) {
    int* level = 技能栏等级(h, s);
    if (!level) return 技能升级结果::无此技能栏;
    if (r.技能丹 <= 0) return 技能升级结果::技能丹不足;
    // A bonus near the int range puts the cap above any int level; the int range is the last cap.
    if (!(*level < 技能等级上限(r)) || *level == INT_MAX) return 技能升级结果::已达上限;
    r.技能丹 -= 1;
    *level += 1;
    return 技能升级结果::成功;
}

std::string 替换技能等级(const std::string& 描述, const std::string& 替换) {
    static constexpr std::string_view kKey = "技能等级";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = 描述.find(kKey, from)) != std::string::npos; from = at + kKey.size())
        out.append(描述, from, at - from).append(替换);
    out.append(描述, from);
    return out;
}

}  // namespace game
