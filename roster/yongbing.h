#pragma once
// The recruit panel `yongbing` and the result card `yongbingxianshi` it opens after every recruitment.
// The panel pays meat (or, for the diamond shop, nothing: the shop has charged already) and rolls one
// hero; the card shows the hero and can let it go again at once for a little meat.
#include <string>

#include "platform/component.h"
#include "platform/ref.h"
#include "roster/hero_ref.h"

namespace plat {
class Node;
class Text;
}  // namespace plat

namespace game {

class yongbing : public plat::Component {
  public:
    static inline yongbing* instance = nullptr;

    // Growth base of the recruitment under way; in double, as the best stage × 3 can pass the int range.
    double 属性成长 = 0;

    plat::Ref<plat::Text> 招募等级文本;
    plat::Ref<plat::Text> 需要的兽肉;
    plat::Ref<plat::Text> 兽肉1;  // the price again, on the prompt
    plat::Ref<plat::Text> 兽肉;
    plat::Ref<plat::Node> 购买提示;

    // Builds the panel (hidden) under `parent`; its root node is named "yongbing".
    static yongbing& 创建(plat::Node& parent);
    // Registers the result card's template with the engine.
    static void 注册模板(plat::Engine& engine);

    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

    void 显示();
    void 关闭();
    // Shows the confirmation prompt; the argument is not used.
    void 英雄(int);
    void 取消购买();
    // One recruitment: "钻石" for the diamond shop (which has charged already), anything else pays
    // meat. True when a hero joined the roster, so that a caller who charged can refund a refusal.
    bool 确定购买(const std::string& 货币类型);
    void 增加招募等级();
    void 减少招募等级();
    // Whether the roster has room for one more hero: the diamond shop asks before it charges.
    static bool 有空位();

  private:
    void 刷新UI();
};

class yongbingxianshi : public plat::Component {
  public:
    static constexpr const char* k模板 = "yongbingxianshi";

    // The new hero's roster index when the card opened, and the hero itself, looked up again when the
    // card acts: the roster may have moved meanwhile.
    int 角色下标 = -1;
    角色引用 引用;

    plat::Ref<plat::Text> 角色名;
    plat::Ref<plat::Text> 成长值;
    plat::Ref<plat::Text> 攻击力;
    plat::Ref<plat::Text> 基础攻击速度;
    plat::Ref<plat::Text> 攻击速度成长;
    plat::Ref<plat::Text> 天赋技能;

    static yongbingxianshi& 创建(plat::Node& parent);

    // Fills the texts from the hero (nothing when the hero is gone).
    void 刷新UI();
    // Lets the new hero go again for its meat refund; refused when it is gone or locked meanwhile.
    void 出售();
    void 退出();
};

}  // namespace game
