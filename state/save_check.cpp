/*
 * Brings a parsed record into a state whose indexes can be followed. Loading goes through
 * validateRecord, which refuses a record without heroes and otherwise upgrades, pads and repairs
 * it in place. Setting a single field instead pads a copy and asks indexProblem, so a bad index is
 * refused there rather than reset. Both paths apply the same ranges, so a limit changed in
 * indexProblem must also change in clearBadIndexes.
 */
#include "state/save_check.h"

#include <algorithm>

namespace game {

namespace {

template <class V, class T>
void padTo(V& v, size_t n, T fill) {
    if (v.size() < n) v.resize(n, fill);
}

// -1 passes as an empty hero slot; equipment skill lines have no empty value, so they are tested
// against 0 separately.
bool skillInRange(int k) {
    return k >= -1 && k < k技能数;
}

}  // namespace

void upgradeOldArrays(基础& r) {
    if (r.灵魂加成数组.size() == 5) r.灵魂加成数组.resize(7, 0);
    auto& flags = r.礼包;
    if (flags.size() == 5) flags.resize(7, false);
    // Each step sees the result of the one before, so every old length ends at 11.
    if (flags.size() == 6) flags.resize(8, false);
    // The tests run in ascending order without else, so a length of 5 goes 7, 8, 9, 10, 11 in one
    // call.
    if (flags.size() == 7) flags.resize(8, false);
    if (flags.size() == 8) flags.resize(9, false);
    if (flags.size() == 9) flags.resize(10, false);
    if (flags.size() == 10) flags.resize(11, false);
    // The flag is set along with the count, so later loads keep whatever count the record holds.
    if (!r.一点九版本更新) {
        r.梦境副本进入次数 = 5;
        r.一点九版本更新 = true;
    }
}

void padArrays(基础& r) {
    padTo(r.奇物, k奇物数, 0);
    padTo(r.已装备, k装备栏数, -1);
    padTo(r.礼包, k礼包码数, false);
    padTo(r.灵魂加成数组, k灵魂加成数, 0);
    for (auto& h : r.角色) padTo(h.升级次数, k升级货币数, 0);
}

std::string indexProblem(const 基础& r) {
    for (size_t i = 0; i < r.角色.size(); ++i) {
        const auto& h = r.角色[i];
        std::string at = "角色[" + std::to_string(i) + "].";
        if (h.当前升级 < 0 || h.当前升级 >= int(k升级货币数))
            return at + "当前升级 " + std::to_string(h.当前升级) + " is outside 0..6";
        const std::pair<const char*, int> slots[] = {
            {"技能一", h.技能一}, {"技能二", h.技能二}, {"技能三", h.技能三}};
        for (auto [name, k] : slots)
            if (!skillInRange(k)) return at + name + " " + std::to_string(k) + " is not a skill number";
    }
    // Bounding by both sizes keeps a short 已装备 from being read past its end. With three items in a
    // list, -1 to 2 pass and 3 is reported.
    for (int s = 0; s < int(k装备栏数) && s < int(r.已装备.size()); ++s) {
        int e = r.已装备[s];
        int n = int(r.装备栏(s).size());
        if (e != -1 && (e < 0 || e >= n))
            return "已装备[" + std::to_string(s) + "] " + std::to_string(e) + " is beyond its list of " +
                   std::to_string(n);
    }
    // Covers every item owned, equipped or not.
    for (int s = 0; s < int(k装备栏数); ++s) {
        const auto& list = r.装备栏(s);
        for (size_t i = 0; i < list.size(); ++i)
            for (const auto& line : list[i].装备技能属性)
                if (line.技能ID < 0 || line.技能ID >= k技能数)
                    return "equipment skill line with skill " + std::to_string(line.技能ID) +
                           " is not a skill number";
    }
    return {};
}

void clearBadIndexes(基础& r) {
    for (auto& h : r.角色) {
        if (h.当前升级 < 0 || h.当前升级 >= int(k升级货币数)) h.当前升级 = 0;
        for (int* k : {&h.技能一, &h.技能二, &h.技能三})
            if (!skillInRange(*k)) *k = -1;
    }
    for (int s = 0; s < int(k装备栏数) && s < int(r.已装备.size()); ++s) {
        int& e = r.已装备[s];
        if (e < -1 || e >= int(r.装备栏(s).size())) e = -1;
    }
    // Only lines inside an item are erased, never the item, so the 已装备 indexes settled above still
    // fit.
    for (int s = 0; s < int(k装备栏数); ++s)
        for (auto& item : r.装备栏(s))
            std::erase_if(item.装备技能属性,
                          [](const 装备技能属性& l) { return l.技能ID < 0 || l.技能ID >= k技能数; });
}

bool validateRecord(基础& r, std::string* error) {
    if (r.角色.empty()) {
        if (error) *error = "the record has no main hero";
        return false;
    }
    upgradeOldArrays(r);
    padArrays(r);
    clearBadIndexes(r);
    return true;
}

}  // namespace game
