#pragma once
// The item detail panel opened from a bag cell: the item's texts, the upkeep buttons, and on the same
// panel the comparison with the item equipped in that slot.
#include <array>
#include <string>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"
#include "platform/widgets.h"

namespace game {

class zhuangbeishuxingxianshi : public plat::Component {
  public:
    plat::Color 白色{255, 255, 255, 255};
    plat::Color 绿色{0, 255, 0, 255};
    plat::Color 蓝色{0, 0, 255, 255};
    plat::Color 紫色{69, 0, 106, 255};
    plat::Ref<plat::Image> 装备框;
    plat::Ref<plat::Image> 装备图片;
    plat::Ref<plat::Text> 装备名称;
    plat::Ref<plat::Text> 品质;  // the grade's word on the frame
    plat::Ref<plat::Text> 装备等级;
    plat::Ref<plat::Text> 装备属性;
    plat::Ref<plat::Text> 装备价值;
    plat::Ref<plat::Text> 强化消耗强化石文本;
    plat::Ref<plat::Text> 强化消耗魂晶文本;
    plat::Ref<plat::Text> 点化升级消耗文本;
    plat::Ref<plat::Text> 魂晶数量文本;
    plat::Ref<plat::Text> 强化石数量文本;
    plat::Ref<plat::Text> 点化石数量文本;
    plat::Ref<plat::Image> 名称底;  // backdrops of the name and the lines, for the quality colour
    plat::Ref<plat::Image> 属性底;
    std::string 装备的类型;  // slot key of the item shown
    int 装备的下标 = -1;     // its index in that slot's list

    // Builds the panel under `parent`, the comparison included; the root is named after this class.
    static zhuangbeishuxingxianshi& 创建(plat::Node& parent);

    void 装备显示(int 下标, const std::string& 装备类型);
    void 出售装备();
    void 强化装备();
    void 点化装备();
    void 点化升级();
    void 隐藏();
    static std::string 返回装备属性类型(int 装备属性类型);
    plat::Color 返回装备品质(int 装备) const;
    static int sun(int n);

  private:
    void 显示提示(const std::string& text);
};

// Shows how the item on the panel would change the totals against the item equipped in its slot.
// Drawn once when the panel opens: an upkeep action made in the panel does not redraw it.
class zhuangbeiduibi : public plat::Component {
  public:
    plat::Color 绿色{0, 255, 0, 255};
    plat::Color 红色{255, 0, 0, 255};
    plat::Color 白色{255, 255, 255, 255};
    std::string 上升图标 = "UI/UI_Icon_ArrowUp";
    std::string 下降图标 = "UI/UI_Icon_ArrowDown";
    std::string 无变化图标 = "UI/UI_Icon_ArrowLeftRight";
    plat::Ref<plat::Text> 攻击力文本;
    plat::Ref<plat::Image> 攻击力图像;
    plat::Ref<plat::Text> 伤害加深文本;
    plat::Ref<plat::Image> 伤害加深图像;
    plat::Ref<plat::Text> 攻击伤害加成文本;
    plat::Ref<plat::Image> 攻击伤害加成图像;
    plat::Ref<plat::Text> 攻击速度文本;
    plat::Ref<plat::Image> 攻击速度图像;
    plat::Ref<plat::Text> 点击伤害加成文本;
    plat::Ref<plat::Image> 点击伤害加成图像;
    plat::Ref<plat::Text> 金币加成文本;
    plat::Ref<plat::Image> 金币加成图像;
    plat::Ref<plat::Text> 易伤伤害加成文本;
    plat::Ref<plat::Image> 易伤伤害加成图像;

    void 装备对比显示(int 装备下标, int 装备类型);
};

}  // namespace game
