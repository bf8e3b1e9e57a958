#pragma once
// The saved game state: the record 基础 and its companions. Fields stand in declaration order, which is
// also the key order of the save text; the initialisers are the construction defaults, which a key
// missing from a save keeps.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/datetime.h"

namespace game {

// A string-keyed dictionary that enumerates in insertion order, as the save text needs. Small (a handful
// of gift packs), so lookups scan.
template <class V>
class OrderedMap {
  public:
    using value_type = std::pair<std::string, V>;

    V* find(std::string_view key) {
        for (auto& e : items_)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    const V* find(std::string_view key) const { return const_cast<OrderedMap*>(this)->find(key); }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Inserts a default value at the end when the key is new.
    V& operator[](std::string_view key) {
        if (V* v = find(key)) return *v;
        return items_.emplace_back(std::string(key), V{}).second;
    }
    bool erase(std::string_view key) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->first == key) {
                items_.erase(it);
                return true;
            }
        return false;
    }
    void clear() { items_.clear(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const OrderedMap&) const = default;

  private:
    std::vector<value_type> items_;
};

struct 装备属性 {
    int 词汇类型 = 0;
    double 属性数值 = 0;
    bool operator==(const 装备属性&) const = default;
};

struct 装备技能属性 {
    int 技能ID = 0;
    int 技能属性等级 = 0;
    bool operator==(const 装备技能属性&) const = default;
};

struct 礼包 {
    bool 是否领取 = false;
    bool 广告领取 = false;
    bool operator==(const 礼包&) const = default;
};

// Member names repeat type names, so the types are named with their namespace inside the classes.
struct 装备 {
    std::optional<std::string> 装备名称;
    std::optional<std::string> 装备图标;
    int 装备等级 = 0;
    int 装备品质 = 0;
    bool 是否装备 = false;
    int 装备强化等级 = 0;
    std::vector<game::装备属性> 装备属性;
    std::vector<game::装备技能属性> 装备技能属性;
    bool operator==(const 装备&) const = default;
};

struct 角色 {
    std::optional<std::string> 名字;
    int ID = 0;
    int 当前升级 = 0;
    std::vector<int> 升级次数 = std::vector<int>(7, 0);
    int 等级 = 0;
    double 攻击力 = 0;
    double 基础攻击速度 = 0;
    double 攻击速度 = 0;
    double 攻击速度成长 = 0;
    int 攻击速度经验 = 0;
    int 攻击力等级 = 0;
    int 攻击速度等级 = 0;
    double 成长值 = 0;
    int 技能一 = 0;
    int 技能二 = 0;
    int 技能三 = 0;
    int 技能一等级 = 0;
    int 技能二等级 = 0;
    int 技能三等级 = 0;
    int 技能一更换次数 = 0;
    int 技能二更换次数 = 0;
    int 技能三更换次数 = 0;
    bool 是否上阵 = false;
    bool 是否锁定 = false;
    bool operator==(const 角色&) const = default;
};

struct 基础 {
    plat::DateTime 存档时间;
    plat::DateTime 广告时间;
    plat::DateTime 离线奖励获取时间;
    double 广告冷却时间 = 0;
    double 金币 = 0;
    int 钻石 = 0;
    double 清源之气 = 0;
    int 技能丹 = 0;
    int 历战副本进入次数 = 0;
    int 历战副本最大通关 = 0;
    int 钻石广告观看次数 = 0;
    int 钻石广告累计观看次数 = 0;
    int 离线奖励广告观看次数 = 0;
    int 英雄广告观看次数 = 0;
    int 装备广告观看次数 = 0;
    bool 技能自选书是否购买 = false;
    int 技能自选书 = 0;
    int 招募等级 = 0;
    int 宝箱等级 = 0;
    OrderedMap<game::礼包> 游戏礼包;
    int 炼丹等级 = 0;
    int 炼丹经验值 = 0;
    int 潜力丹 = 0;
    int 中级潜力丹 = 0;
    int 高级潜力丹 = 0;
    int 超级潜力丹 = 0;
    int 顶级潜力丹 = 0;
    int 攻击丹 = 0;
    int 疾风丹 = 0;
    int 中级疾风丹 = 0;
    int 高级疾风丹 = 0;
    int 角色技能等级上限 = 0;
    int 潜力丹制作材料 = 0;
    int 中级潜力丹制作材料 = 0;
    int 高级潜力丹制作材料 = 0;
    int 中级疾风丹制作材料 = 0;
    int 高级疾风丹制作材料 = 0;
    int 超级潜力丹制作材料 = 0;
    int 顶级潜力丹制作材料 = 0;
    int 攻击丹制作材料 = 0;
    double 兽肉 = 0;
    double 魂晶 = 0;
    int 精魄 = 0;
    int 装备强化石 = 0;
    int 装备点化石 = 0;
    int 梦境副本进入次数 = 0;
    bool 梦境副本是否通关 = false;
    int 关卡 = 0;
    int 通关最大关卡数 = 0;
    int 轮回所需关卡 = 0;
    std::optional<std::string> BOSS图像;
    int BOSS血条 = 0;
    int 周目 = 0;
    double 伤害减免 = 0;
    double BOSS减伤 = 0;
    double 金币减少 = 0;
    double BOSS易伤 = 0;
    double 限制时间 = 0;
    bool 背景音乐是否开启 = false;
    bool 背景音效是否开启 = false;
    bool 低损耗模式 = false;
    double 背景音乐大小 = 0;
    double 背景音效大小 = 0;
    bool 过关提示关闭 = false;
    double 凡品混沌之气 = 0;
    double 灵品混沌之气 = 0;
    double 圣品混沌之气 = 0;
    double 仙品混沌之气 = 0;
    double 神品混沌之气 = 0;
    double 混沌之气 = 0;
    int 新手教程 = 0;
    int 凡品聚灵阵等级 = 0;
    int 灵品聚灵阵等级 = 0;
    int 圣品聚灵阵等级 = 0;
    int 仙品聚灵阵等级 = 0;
    int 神品聚灵阵等级 = 0;
    int 混沌聚灵阵等级 = 0;
    double BOSS最大血量 = 0;
    double BOSS当前血量 = 0;
    std::vector<game::角色> 角色;
    std::vector<int> 已装备 = std::vector<int>(5, -1);
    std::vector<game::装备> 武器;
    std::vector<game::装备> 衣服;
    std::vector<game::装备> 裤子;
    std::vector<game::装备> 鞋子;
    std::vector<game::装备> 手套;
    bool 一点九版本更新 = false;
    std::vector<int> 灵魂加成数组 = std::vector<int>(7, 0);
    std::vector<bool> 礼包 = std::vector<bool>(10, false);
    int 奇物石 = 0;
    std::vector<int> 奇物 = std::vector<int>(6, 0);
    std::optional<std::string> 绑定账号;
    std::optional<std::string> 绑定密码;  // kept in the credential store; never written to a save text

    // The equipment list of slot 0..4 (weapon, clothes, trousers, shoes, gloves).
    std::vector<game::装备>& 装备栏(int slot);
    const std::vector<game::装备>& 装备栏(int slot) const;

    bool operator==(const 基础&) const = default;
};

// The lengths the game indexes; a loaded record is padded to at least these.
inline constexpr size_t k升级货币数 = 7;
inline constexpr size_t k装备栏数 = 5;
inline constexpr size_t k奇物数 = 6;
inline constexpr size_t k灵魂加成数 = 7;
inline constexpr size_t k礼包码数 = 11;
inline constexpr int k技能数 = 37;  // entries of the hero skill catalogue

// The main hero of a new game.
角色 新建主角();
// The record the new-game path writes, with its presence time `now`.
基础 新建记录(plat::DateTime now);

struct 全局数据 {
    // The one live record; the save component sets it at start and a load or a cloud download replaces
    // it wholesale. Never null.
    static inline std::shared_ptr<基础> 数据 = std::make_shared<基础>();
};

}  // namespace game
