/*
 * Turns two snapshots of a record into a list of gains, words that list for the player and keeps
 * it in a small JSON log. 离线收获之差 makes the entry, 记下离线 puts it in front of what 读取离线记录 finds and
 * rewrites the file, and the two text functions only format. 转成 and 读成 must agree on keys and
 * array order, and the grade tables must agree with the order of 混沌之气.
 */
#include "online/offline_report.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "battle/number_format.h"
#include "platform/log.h"
#include "platform/storage.h"
#include "state/record.h"

namespace game {

namespace {

using nlohmann::json;

constexpr const char* k品级[6] = {"凡品", "灵品", "圣品", "仙品", "神品", "混沌"};

// Index k here, in k品级 and in 混沌之气 means the same grade. The log stores the six numbers by
// position, so reordering would relabel old entries.
double 基础::*const k混沌池[6] = {&基础::凡品混沌之气, &基础::灵品混沌之气, &基础::圣品混沌之气,
                                  &基础::仙品混沌之气, &基础::神品混沌之气, &基础::混沌之气};

// What a kill, a skill or a stage drop can add, in the order the report lists them.
struct 掉落项 {
    const char* 名称;
    double (*读)(const 基础&);
};
// The field's own name becomes the text shown and logged. Renaming a field therefore changes the
// report, while entries already in the file keep the old word.
#define IDLE_FIELD(f)                                 \
    掉落项 {                                          \
#f, [](const 基础& r) { return double(r.f); } \
    }
const 掉落项 k掉落[] = {
    IDLE_FIELD(兽肉),
    IDLE_FIELD(魂晶),
    IDLE_FIELD(精魄),
    IDLE_FIELD(钻石),
    IDLE_FIELD(清源之气),
    IDLE_FIELD(攻击丹制作材料),
    IDLE_FIELD(中级疾风丹制作材料),
    IDLE_FIELD(高级疾风丹制作材料),
    IDLE_FIELD(潜力丹制作材料),
    IDLE_FIELD(中级潜力丹制作材料),
    IDLE_FIELD(高级潜力丹制作材料),
    IDLE_FIELD(超级潜力丹制作材料),
    IDLE_FIELD(顶级潜力丹制作材料),
    IDLE_FIELD(装备强化石),
    IDLE_FIELD(装备点化石),
    IDLE_FIELD(奇物石),
};
#undef IDLE_FIELD

// A negative figure brings its own sign, so only zero and above get a plus.
std::string 加(double v) {
    return (v < 0 ? "" : "+") + 数值转换(v, 2);
}

// For example, 3725 seconds gives 1小时2分钟5秒.
std::string 时长(int seconds) {
    return std::to_string(seconds / 3600) + "小时" + std::to_string(seconds % 3600 / 60) + "分钟" +
           std::to_string(seconds % 60) + "秒";
}

json 转成(const 离线收获& g) {
    json drops = json::array();
    for (const auto& [name, v] : g.掉落) drops.push_back({name, v});
    return {
        {"返回", g.返回时间.toInvariant()}, {"秒", g.离线秒数},   {"金币", g.金币}, {"混沌之气", g.混沌之气},
        {"关卡", {g.关卡前, g.关卡后}},     {"击败", g.击败BOSS}, {"掉落", drops}};
}

// Throws on anything out of shape; the reader turns that into an empty log.
离线收获 读成(const json& j) {
    离线收获 g;
    auto when = plat::DateTime::parse(j.at("返回").get<std::string>());
    if (!when) throw std::runtime_error("bad time");
    g.返回时间 = *when;
    g.离线秒数 = j.at("秒").get<int>();
    g.金币 = j.at("金币").get<double>();
    g.混沌之气 = j.at("混沌之气").get<std::array<double, 6>>();
    g.关卡前 = j.at("关卡").at(0).get<int>();
    g.关卡后 = j.at("关卡").at(1).get<int>();
    g.击败BOSS = j.at("击败").get<int>();
    for (const json& d : j.at("掉落")) g.掉落.emplace_back(d.at(0).get<std::string>(), d.at(1).get<double>());
    return g;
}

}  // namespace

// 前 must be a copy taken before the reward was paid; passing the live record twice would give zero
// differences.
离线收获 离线收获之差(const 基础& 前, const 基础& 后, int 击败, int 秒数, plat::DateTime 返回) {
    离线收获 g;
    g.返回时间 = 返回;
    g.离线秒数 = 秒数;
    g.金币 = 后.金币 - 前.金币;
    for (size_t k = 0; k < 6; ++k) g.混沌之气[k] = 后.*k混沌池[k] - 前.*k混沌池[k];
    g.关卡前 = 前.关卡;
    g.关卡后 = 后.关卡;
    g.击败BOSS = 击败;
    // Unchanged items are left out, while a decrease is kept with its minus sign.
    for (const 掉落项& d : k掉落)
        if (const double v = d.读(后) - d.读(前); v != 0) g.掉落.emplace_back(d.名称, v);
    int 奇物 = 0;
    // A curio missing from the earlier record counts from 0. Levels {2, 3} before and {2, 4, 1}
    // after give 0 + 1 + 1 = 2.
    for (size_t i = 0; i < 后.奇物.size(); ++i) 奇物 += 后.奇物[i] - (i < 前.奇物.size() ? 前.奇物[i] : 0);
    if (奇物 != 0) g.掉落.emplace_back("奇物等级", 奇物);
    return g;
}

std::string 离线收获文字(const 离线收获& g) {
    std::string s = "本次离线收获：\n金币 " + 加(g.金币) + "\n第" + std::to_string(g.关卡前) + "关 → 第" +
                    std::to_string(g.关卡后) + "关，击败BOSS " + 数字文本(g.击败BOSS) + "次";
    std::string qi;
    for (size_t k = 0; k < 6; ++k)
        if (g.混沌之气[k] != 0) qi += (qi.empty() ? "" : "  ") + std::string(k品级[k]) + 加(g.混沌之气[k]);
    if (!qi.empty()) s += "\n混沌之气 " + qi;
    std::string drops;
    int inLine = 0;
    for (const auto& [name, v] : g.掉落) {
        // Three to a line, so a long list wraps between entries rather than inside one.
        drops += (inLine == 0 ? "\n" : "  ") + name + 加(v);
        // The counter runs 0, 1, 2, 0, so the first, fourth and seventh entries open a new line.
        inLine = (inLine + 1) % 3;
    }
    // Both alternatives start with their own line break, so none is added here.
    s += drops.empty() ? "\n未获得其他物资" : drops;
    return s;
}

std::string 离线记录文字(const 离线收获& g) {
    const plat::DateTime t = g.返回时间;
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    std::string s = two(t.month()) + "月" + two(t.day()) + "日 " + two(t.hour()) + ":" + two(t.minute()) +
                    " 离线" + 时长(g.离线秒数) + "\n金币" + 加(g.金币) + "  击败BOSS " +
                    数字文本(g.击败BOSS) + "次  第" + std::to_string(g.关卡后) + "关";
    // The log has little room, so the six grades are summed into one figure, unlike in the full
    // report.
    double qi = 0;
    for (double v : g.混沌之气) qi += v;
    if (qi != 0) s += "  混沌之气" + 加(qi);
    return s;
}

std::vector<离线收获> 读取离线记录(const plat::Storage& storage) {
    std::vector<离线收获> out;
    auto text = storage.read(k离线记录文件);
    if (!text) return out;
    try {
        const json all = json::parse(*text);  // held here: the loop reads inside it
        for (const json& j : all.at("离线")) out.push_back(读成(j));
    } catch (const std::exception& e) {
        // Only the log is lost: it tells of past absences and pays nothing.
        plat::log().warn("{} unreadable, starting a new log: {}", k离线记录文件, e.what());
        // Entries read before the error go too, so a damaged file never yields half a log.
        out.clear();
    }
    // The newest entries come first, so cutting the end drops the oldest.
    if (out.size() > k离线记录条数) out.resize(k离线记录条数);
    return out;
}

// Reads the file afresh each time. With ten entries stored, the new one makes eleven and the last
// is cut; after a damaged file the log restarts with g alone.
bool 记下离线(plat::Storage& storage, const 离线收获& g) {
    std::vector<离线收获> log = 读取离线记录(storage);
    log.insert(log.begin(), g);
    if (log.size() > k离线记录条数) log.resize(k离线记录条数);
    json list = json::array();
    for (const 离线收获& e : log) list.push_back(转成(e));
    return storage.replace(k离线记录文件, json{{"离线", list}}.dump());
}

}  // namespace game
