#pragma once
// The dream dungeon's data: four skill catalogues, the treasure catalogue, and the combatant record that
// describes the dream hero and every enemy. Nothing here is saved; a run rebuilds the catalogues.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace game {

struct 梦境副本技能类型 {
    std::string 技能名称;
    int 技能编号 = 0;  // equals the row's position in its catalogue
    bool 是否触发类 = false;
    int 触发几率 = 0;  // percent, carried as data
    std::string 技能描述;
};

struct 梦境副本宝物类型 {
    std::string 宝物名称;
    bool 触发一次 = true;  // cleared once the row's one-time gain has been applied in this run
    int 宝物编号 = 0;      // what the battle rules switch on; no row has number 2
    std::string 宝物描述;
};

struct 梦境每秒类技能 {
    static inline std::vector<梦境副本技能类型> 技能;
};
struct 梦境防御类技能 {
    static inline std::vector<梦境副本技能类型> 技能;
};
struct 梦境攻击类技能 {
    static inline std::vector<梦境副本技能类型> 技能;
};
struct 梦境被动类技能 {
    static inline std::vector<梦境副本技能类型> 技能;
};
struct 梦境宝物 {
    static inline std::vector<梦境副本宝物类型> 宝物;
};

// Each builds a fresh catalogue, replacing any earlier one.
void 技能初始化每秒类();
void 技能初始化防御触发类();
void 技能初始化攻击触发类();
void 技能初始化被动属性类();
void 梦境宝物类();

// Skill type numbers as the shop, the cards and 获得技能 use them.
inline constexpr int k每秒类 = 1;
inline constexpr int k防御类 = 2;
inline constexpr int k攻击类 = 3;
inline constexpr int k被动类 = 4;

// The catalogue of a skill type; null for any other type.
const std::vector<梦境副本技能类型>* 梦境技能目录(int 技能类型);
// One row; null when the type or the position is out of range.
const 梦境副本技能类型* 梦境技能(int 技能类型, int 位置);
// The treasure row at a catalogue position; null when out of range.
梦境副本宝物类型* 梦境宝物行(int 位置);

// Treasure positions never handed out by a draw: the two starting treasures and 冥想.
inline constexpr int k首个可抽宝物 = 3;

// A combatant's skills: skill number → level (1 or more), enumerated in the order the skills were
// first gained, as every reader of a dictionary sees them.
class 技能字典 {
  public:
    using 项 = std::pair<int, int>;  // number, level
    int 等级(int 编号) const;        // 0 when absent
    bool 包含(int 编号) const { return 等级(编号) > 0; }
    void 加一(int 编号);  // one level more, inserting the skill at level 1
    void 清空() { 项_.clear(); }
    size_t size() const { return 项_.size(); }
    bool empty() const { return 项_.empty(); }
    std::vector<项>::const_iterator begin() const { return 项_.begin(); }
    std::vector<项>::const_iterator end() const { return 项_.end(); }

  private:
    std::vector<项> 项_;
};

// The dream hero or an enemy. The dictionaries and the treasure list are held by pointer because a
// fight's copy of the hero shares them with the run's hero.
struct 副本角色 {
    std::string 名字;
    int 角色下标 = 0;  // 0 for the dream hero, -1 for an enemy
    int 等级 = 0;
    double 最大生命值 = 0;
    double 当前生命值 = 0;
    double 攻击力 = 0;
    double 防御力 = 0;
    double 攻击速度 = 0;  // seconds between attacks
    double 攻击速度成长 = 0;
    double 成长值 = 0;
    double 攻击增幅 = 0;
    double 增加攻击力百分比 = 0;
    double 增加攻击速度百分比 = 0;
    double 增加生命值百分比 = 0;
    double 增加防御力百分比 = 0;
    double 减伤百分比 = 0;
    double 攻击减伤百分比 = 0;
    double 魂力获取加成百分百 = 0;
    double 治疗加成百分比 = 0;
    double 毒免疫百分比 = 0;
    double 魂力 = 0;
    int 毒层数 = 0;
    int 治疗加成 = 0;
    int 战斗结算生成技能数量 = 0;
    int 战斗结算技能选择次数 = 0;
    double 商品打折 = 0;
    int 商店可刷新次数 = 0;
    int 商店额外出售技能 = 0;
    int 商店额外出售宝物 = 0;
    std::shared_ptr<技能字典> 每秒触发技能 = std::make_shared<技能字典>();
    std::shared_ptr<技能字典> 防御触发技能 = std::make_shared<技能字典>();
    std::shared_ptr<技能字典> 攻击触发技能 = std::make_shared<技能字典>();
    std::shared_ptr<技能字典> 被动触发技能 = std::make_shared<技能字典>();
    std::shared_ptr<std::vector<int>> 宝物 = std::make_shared<std::vector<int>>();  // catalogue positions

    // The dictionary of a skill type (1 to 4); null for any other.
    技能字典* 技能表(int 技能类型) const;
    bool 拥有宝物(int 位置) const;
};

}  // namespace game
