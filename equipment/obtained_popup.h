#pragma once
// The popup that follows every chest: the new item's name, lines and icon, a sell button, and a
// background that closes it at a touch.
#include <string>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"
#include "platform/widgets.h"

namespace game {

class zhuangbeixianshi : public plat::Component {
  public:
    plat::Color 白色{255, 255, 255, 255};
    plat::Color 绿色{0, 255, 0, 255};
    plat::Color 蓝色{0, 0, 255, 255};
    plat::Color 紫色{69, 0, 106, 255};
    plat::Ref<plat::Text> 装备名称;
    plat::Ref<plat::Text> 品质;  // the grade's word on the frame
    plat::Ref<plat::Text> 装备属性;
    plat::Ref<plat::Image> 装备图标;
    plat::Ref<plat::Image> 属性底;  // backdrop of the name and the lines, for the quality colour
    int 装备下标 = -1;
    std::string 装备类型;

    // Builds the popup under `parent`; its root node is named after this class.
    static zhuangbeixianshi& 创建(plat::Node& parent);

    void 装备获得显示(int 下标, const std::string& 装备类型);
    // Sells the new item (an equipped one stays), then closes.
    void 出售装备();
    void 点击任意出();
    plat::Color 返回装备品质(int 装备) const;
    static std::string 返回装备属性类型(int 装备属性类型);
};

}  // namespace game
