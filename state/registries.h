#pragma once
// Process-wide values kept in static holders: bonus totals, the skill catalogue, the selected hero, the
// trial run, the dream hand-over, named colours, named UI roots, the audio players and three small
// record types. None is saved; scene loads keep them.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/node.h"
#include "platform/ref.h"
#include "platform/widgets.h"
#include "state/record.h"

namespace plat {
class Audio;
class Node;
}  // namespace plat

namespace game {

struct 全局属性加成 {
    static inline double 攻击力 = 0;        // flat attack added to every hero's base attack
    static inline double 伤害加成 = 0;      // fraction, taps and auto-attacks
    static inline double 攻击伤害加成 = 0;  // fraction, auto-attacks
    static inline double 点击伤害加成 = 0;  // fraction, taps
    static inline double 攻击速度加成 = 0;
    static inline double 金币获得加成 = 0;
    static inline double 灵气获得加成 = 0;
    static inline double 金币消耗减少 = 0;
    static inline double 易伤伤害加成 = 0;
    // Skill levels added by equipment, indexed by skill number: one per catalogue entry.
    static inline std::vector<int> 技能加成 = std::vector<int>(k技能数, 0);
};

struct 技能类型 {
    std::string 技能名称;
    int 技能编号 = 0;
    int 需要等级 = 0;
    std::string 技能触发类型;
    int 触发几率 = 0;  // percent
    std::string 技能描述;
};

struct 全局技能 {
    // The hero skill catalogue, indexed by skill number.
    static inline std::vector<技能类型> 技能;
    // Builds the 37 entries (and sizes 全局属性加成::技能加成 to match).
    static void 技能初始化();
};

struct 选中的角色 {
    static inline int 数组下标 = -1;  // roster index on the upgrade panel; -1 while none is selected
};

struct 历战副本 {
    static inline double 凡品混沌之气 = 0;
    static inline double 灵品混沌之气 = 0;
    static inline double 圣品混沌之气 = 0;
    static inline double 仙品混沌之气 = 0;
    static inline double 神品混沌之气 = 0;
    static inline double 混沌之气 = 0;
    static inline double BOSS当前血量 = 0;
    static inline double BOSS最大血量 = 0;
    static inline double BOSS易伤 = 0;
    static inline std::vector<game::角色> 角色;
};

struct 全局梦境副本 {
    // Set while a dream run carries the game across scene loads: the main scene's save component then
    // leaves the boss picture and the audio settings alone.
    static inline bool 是否跨场景 = false;
    static inline int 梦境副本传入角色 = -1;  // roster index taken into the dream dungeon, -1 for none
};

struct 颜色 {
    static constexpr plat::Color 黑色{0, 0, 0, 255};
    static constexpr plat::Color 白色{255, 255, 255, 255};
    static constexpr plat::Color 绿色{0, 255, 0, 255};
    static constexpr plat::Color 蓝色{0, 0, 255, 255};
    static constexpr plat::Color 紫色{255, 0, 255, 255};
    static constexpr plat::Color 黄色{255, 255, 0, 255};
    static constexpr plat::Color 红色{255, 0, 0, 255};
    static constexpr plat::Color 橙色{255, 163, 0, 255};
    static constexpr plat::Color 青色{0, 255, 255, 255};
    static constexpr std::array<plat::Color, 7> 颜色数组{红色, 绿色, 橙色, 蓝色, 紫色, 黄色, 青色};
};

struct 预制体 {
    // Named UI roots ("背景", "历战副本进入", ...); owners remove their keys when their panels close.
    // Entries are weak: a root destroyed with its scene reads as absent, never as a dangling pointer.
    static inline std::map<std::string, plat::NodeRef> 预制体词典;
    // Registers a root under a key, replacing an earlier entry.
    static void 注册(const std::string& key, plat::Node* root) { 预制体词典[key] = plat::NodeRef(root); }
    static void 移除(const std::string& key) { 预制体词典.erase(key); }
    static plat::Node* 查找(const std::string& key) {
        auto it = 预制体词典.find(key);
        return it == 预制体词典.end() ? nullptr : it->second.get();
    }
};

// One of the engine's two audio players, as the main menu publishes it.
struct 音频播放器 {
    plat::Audio* audio = nullptr;
    bool 是音乐 = true;  // the music player, else the sound-effect player

    explicit operator bool() const { return audio != nullptr; }
    void 设置静音(bool on) const;
    void 设置音量(float v) const;
    bool 静音() const;
    float 音量() const;
};

struct 声音 {
    static inline 音频播放器 音乐{nullptr, true};
    static inline 音频播放器 音效{nullptr, false};
    // Publishes both players of the engine (the main menu does this when it is created).
    static void 发布(plat::Audio& audio) {
        音乐 = {&audio, true};
        音效 = {&audio, false};
    }
};

struct 伤害加成 {
    double 攻击力 = 0;
    double 伤害加深 = 0;
    double 攻击伤害加成 = 0;
    double 攻击速度 = 0;
    double 点击伤害加成 = 0;
    double 金币加成 = 0;
    double 易伤伤害加成 = 0;
};

struct 伤害计算 {
    std::string 名字;
    double 伤害 = 0;
};

struct 时间参数 {
    int 小时 = 0;
    int 分钟 = 0;
    int 秒 = 0;
};

// Every holder back to the value a fresh process starts with (tests, and a new game in one process).
void 重置注册表();

}  // namespace game
