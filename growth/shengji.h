#pragma once
// The upgrade panel: one hero's figures, attack levels paid in gold or chaos qi (one or a batch),
// attack-speed levels paid with experience or wind pills, and the choice of currency. One instance in
// the main scene, shown while 选中的角色::数组下标 names a hero; prices are recomputed every frame and the
// buttons pay what the last refresh computed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/number_format.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "platform/widgets.h"
#include "state/record.h"

namespace plat {
class Node;
}

namespace game {

class shengji : public plat::Component {
  public:
    static inline shengji* instance = nullptr;

    // Working values of the last refresh (never saved).
    double 升级所需金币 = 0;
    int 攻速升级所需经验 = 0;
    double 升级增加的攻击力 = 0;
    double 升级增加的攻击速度 = 0;
    int 需要的兽肉 = 0;

    plat::Ref<plat::Text> 角色名称;
    plat::Ref<plat::Image> 头像;
    plat::Ref<plat::Text> 角色等级;
    plat::Ref<plat::Text> 攻击力;
    plat::Ref<plat::Text> 攻击速度;
    plat::Ref<plat::Text> 攻击力等级;
    plat::Ref<plat::Text> 攻击速度等级;
    plat::Ref<plat::Text> 成长值;
    plat::Ref<plat::Text> 锁定文本;
    plat::Ref<plat::Text> 需要的兽肉文本;
    plat::Ref<plat::Text> 增加的攻击力;
    plat::Ref<plat::Text> 升级攻击力所需金币;
    plat::Ref<plat::Text> 增加的攻击速度;
    plat::Ref<plat::Text> 升级攻击速度所需金币;
    plat::Ref<plat::Text> 升级消耗文本;
    plat::Ref<plat::Text> 疾风丹数量;
    std::vector<plat::Ref<plat::Image>> 升级图标;
    plat::Ref<plat::Button> 升级速度按钮;
    plat::Ref<plat::Button> 疾风丹按钮;
    std::array<plat::Ref<plat::Text>, 3> 技能名称{};
    std::array<plat::Ref<plat::Text>, 3> 技能描述{};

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

    // Skill slots (skill_slots.cpp): a slot 2 or 3 redrawn for diamonds or chosen with the skill book,
    // and slot levels bought with skill pills.
    int 更换的技能编号 = 0;          // slot being changed, 2 or 3; 0 while none is
    int 自选技能编号 = 0;            // catalogue index in the choice panel; 0 while it is closed
    int 价格 = 0;                    // diamond price of the draw being confirmed
    plat::Ref<plat::Node> 更换技能;  // the change dialog
    plat::Ref<plat::Node> 自选界面;  // the choice panel
    plat::Ref<plat::Text> 更换消耗的钻石;
    plat::Ref<plat::Text> 当前自选技能;
    plat::Ref<plat::Text> 自选技能描述;
    plat::Ref<plat::Text> 技能自选书数量;
    void 更换技能一();
    void 更换技能二();
    void 更换技能三();
    void queding();
    void quxiao();
    void 技能升级(int 技能ID);
    void 选择自选技能();
    void 自选技能UI刷新();
    void 自选上一个技能();
    void 自选下一个技能();
    void 确定更换自选技能();
    void 取消更换自选技能();
    // Adds the slot buttons, the change dialog and the choice panel to the panel.
    void 加入技能栏();

  private:
    // What the texts show now, so that they are rebuilt only when it changes.
    struct 已显示 {
        bool 有 = false;
        game::角色 角色;
        int 奇物 = 0;
        int 疾风丹 = 0;
        double 金币消耗减少 = 0;
        game::记法 记法 = game::记法::标准;
    } 缓存_;
    // The figures each formatted text was last built from (doubles by their bits): a rebuild formats
    // again only the texts whose own figures moved.
    struct 文本依据 {
        bool 有 = false;
        std::array<uint64_t, 2> 值{};
        记法 记法_ = 记法::标准;  // a text built in another notation is built again
        bool 变了(uint64_t a, uint64_t b = 0);
    };
    std::array<文本依据, 3> 技能依据_{};
    文本依据 攻速成长依据_, 增加攻击依据_, 金币依据_, 经验依据_, 攻击力依据_, 攻速依据_, 成长值依据_;
    文本依据 兽肉依据_, 等级依据_, 攻击力等级依据_, 攻速等级依据_, 疾风丹依据_, 头像依据_, 锁定依据_,
        名字依据_;
    std::optional<std::string> 名字_;               // the name the title was built from
    std::array<std::string, 3> 技能名_, 技能原文_;  // the catalogue texts each slot was built from

    // The selected hero, or null (and the panel closed) when the index no longer names one.
    角色* 选中角色();
    void 提示(const char* 文字);
};

}  // namespace game
