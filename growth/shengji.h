#pragma once
// The upgrade panel: one hero's figures, attack levels paid in gold or chaos qi (one or a batch),
// attack-speed levels paid with experience or wind pills, and the choice of currency. One instance in
// the main scene, shown while 选中的角色::数组下标 names a hero; prices are recomputed every frame and the
// buttons pay what the last refresh computed.
#include <array>
#include <vector>

#include "platform/component.h"
#include "platform/widgets.h"

namespace plat {
class Node;
}

namespace game {

struct 角色;

class shengji : public plat::Component {
  public:
    static inline shengji* instance = nullptr;

    // Working values of the last refresh (never saved).
    double 升级所需金币 = 0;
    int 攻速升级所需经验 = 0;
    double 升级增加的攻击力 = 0;
    double 升级增加的攻击速度 = 0;
    int 需要的兽肉 = 0;

    plat::Text* 角色名称 = nullptr;
    plat::Text* 角色等级 = nullptr;
    plat::Text* 攻击力 = nullptr;
    plat::Text* 攻击速度 = nullptr;
    plat::Text* 攻击力等级 = nullptr;
    plat::Text* 攻击速度等级 = nullptr;
    plat::Text* 成长值 = nullptr;
    plat::Text* 锁定文本 = nullptr;
    plat::Text* 需要的兽肉文本 = nullptr;
    plat::Text* 增加的攻击力 = nullptr;
    plat::Text* 升级攻击力所需金币 = nullptr;
    plat::Text* 增加的攻击速度 = nullptr;
    plat::Text* 升级攻击速度所需金币 = nullptr;
    plat::Text* 升级消耗文本 = nullptr;
    plat::Text* 疾风丹数量 = nullptr;
    std::vector<plat::Image*> 升级图标;
    plat::Button* 升级速度按钮 = nullptr;
    plat::Button* 疾风丹按钮 = nullptr;
    std::array<plat::Text*, 3> 技能名称{};
    std::array<plat::Text*, 3> 技能描述{};

    // Builds the panel (hidden) under `parent`; its root node is named "shengji".
    static shengji& 创建(plat::Node& parent);

    // A hero card's tap: selects roster index `下标`, shows the panel and refreshes it. Does nothing for
    // an index past the roster.
    static void 打开(int 下标);

    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    // Recomputes prices and texts for the selected hero; closes the panel when that hero is gone.
    void 刷新UI();

    // Operations bound to the panel's buttons.
    void 刷新升级();
    void 提升一级();
    void 攻击力升级按钮();
    void 一键升级攻击力();
    void 攻击速度升级按钮();
    void 疾风丹升级按钮();
    void 左边();
    void 右边();
    void dianji();
    // The hero's lock against dismissal, and the roster's rename dialog for it.
    void 锁定();
    void 改名();

    // Growth items for the selected hero, each paying one item or the meat price of the last refresh
    // (growth_items.cpp).
    void 提高成长值();
    void 潜力丹提高成长值();
    void 使用中级潜力丹();
    void 使用高级潜力丹();
    void 使用攻击丹();

  private:
    // The selected hero, or null (and the panel closed) when the index no longer names one.
    角色* 选中角色();
    void 提示(const char* 文字);
};

}  // namespace game
