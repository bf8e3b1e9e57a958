#pragma once
// The map's three panel events: the shop (soul power buys dream skills and stat swaps), the random
// event (two drawn offers, one taken) and the rest stop (a heal or one stat increase). All act on the
// run's dream hero and, on leaving, clear the run's open event and show the map again.
#include <array>
#include <string>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Button;
class Text;
}  // namespace plat

namespace game {

struct 出售物品 {
    int 商品价格 = 0;
    int 商品类型 = 0;
    int 商品ID = 0;
    std::string 商品名字 = "暂无商品";
    std::string 商品描述 = "别看了，介猴不卖。";
    bool 已售出() const { return 商品名字 == "暂无商品"; }
};

class ShanDian : public plat::Component {
  public:
    static inline ShanDian* instance = nullptr;

    std::array<plat::Ref<plat::Node>, 4> 出售技能{};  // 出售技能一 … 出售技能四
    plat::Ref<plat::Node> 神秘礼包;
    std::array<plat::Ref<plat::Node>, 4> 额外出售技能{};  // 额外出售技能一 … 额外出售技能四
    plat::Ref<plat::Node> 额外神秘礼包;
    plat::Ref<plat::Node> 攻击力物体;
    plat::Ref<plat::Node> 防御物体;
    plat::Ref<plat::Node> 生命值物体;
    plat::Ref<plat::Node> 增加攻击速度物体;
    plat::Ref<plat::Node> 减少攻击速度物体;
    std::array<出售物品, 4> 出售的技能;
    std::array<出售物品, 4> 额外出售的技能;
    std::array<int, 5> 出售属性{1, 1, 1, 1, 1};
    plat::Ref<plat::Text> 商品说明文本;
    plat::Ref<plat::Text> 魂力文本;
    int 神秘大礼包 = 0;
    int 额外神秘大礼包 = 0;
    int 当前选类型 = 1;  // 1 regular skill, 2 extra skill, 3 swap or pack
    int 当前技能选中 = 0;

    static ShanDian& 创建(plat::Node& root);

    void awake() override;
    void onDestroy() override;

    void 商店商品载入();
    void 商店神秘大礼包载入();
    void 技能文本刷新();
    void 选中技能(int ID);
    void 额外选中技能(int ID);
    void 增加属性选中(int ID);
    void 确定购买();
    void 退出();

  private:
    void 刷新魂力();
    void 填充(std::array<出售物品, 4>& row);
    void 标记选中();
};

class SuiJi : public plat::Component {
  public:
    static inline SuiJi* instance = nullptr;

    plat::Ref<plat::Button> 随机事件一按钮;
    plat::Ref<plat::Button> 随机事件二按钮;
    std::string 随机事件一触发事件;
    std::string 随机事件二触发事件;
    plat::Ref<plat::Text> 触发事件;

    static SuiJi& 创建(plat::Node& root);

    void awake() override;
    void onDestroy() override;

    void 随机事件初始化();
    void 随机事件触发(int 按钮);
    void 退出事件();
};

class XiuXI : public plat::Component {
  public:
    static inline XiuXI* instance = nullptr;

    plat::Ref<plat::Text> 触发事件;
    plat::Ref<plat::Button> 恢复生命值按钮;
    plat::Ref<plat::Button> 增加攻击力按钮;
    plat::Ref<plat::Button> 增加生命值按钮;
    plat::Ref<plat::Button> 增加防御力按钮;

    static XiuXI& 创建(plat::Node& root);

    void awake() override;
    void onDestroy() override;

    void 按钮禁用(bool 是否);
    void 回复生命值();
    void 增加攻击力百分比();
    void 增加生命值百分比();
    void 增加防御力百分比();
    void 退出事件();
};

}  // namespace game
