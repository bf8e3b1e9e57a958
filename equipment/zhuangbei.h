#pragma once
// The equipment screen: four chests bought with 魂晶, the bag in five slot tabs, equipping, and the
// item detail panel. One zhuangbei sits on each cell of the item grid and knows its own index; every
// cell refers to the same shared widgets of the screen and redraws them with its own cell each frame.
#include <string>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"
#include "platform/widgets.h"
#include "state/record.h"

namespace game {

// The widgets every cell of the screen shares.
struct 装备界面控件 {
    plat::Ref<plat::Scrollbar> 滑动条;
    plat::Ref<plat::DisplayGroup> 宝箱阴影;
    plat::Ref<plat::DisplayGroup> 装备阴影;
    plat::Ref<plat::Node> 装备获取界面;
    plat::Ref<plat::Text> 木质宝箱价格;
    plat::Ref<plat::Text> 青铜宝箱价格;
    plat::Ref<plat::Text> 黄金宝箱价格;
    plat::Ref<plat::Text> 钻石宝箱价格;
    plat::Ref<plat::Text> 魂晶显示文本;
    plat::Ref<plat::Text> 背包上限;
    plat::Ref<plat::Toggle> 武器是否选中;
    plat::Ref<plat::Toggle> 衣服是否选中;
    plat::Ref<plat::Toggle> 裤子是否选中;
    plat::Ref<plat::Toggle> 鞋子是否选中;
    plat::Ref<plat::Toggle> 手套是否选中;
    plat::Ref<plat::Toggle> 宝箱是否选中;
    plat::Ref<plat::Text> 宝箱等级文本;
};

class zhuangbei : public plat::Component {
  public:
    // The cell created last; the diamond shop opens its chest through it. Cleared when that cell goes,
    // so a later scene never reaches a destroyed screen.
    static inline zhuangbei* instance = nullptr;

    std::string 装备的类型;  // key of the slot tab shown; decides what 携带装备 and 查看装备属性 act on
    int 下标 = 0;            // this cell's position in the slot list
    plat::Color 黑色{0, 0, 0, 255};
    plat::Color 白色{255, 255, 255, 255};
    plat::Color 绿色{0, 255, 0, 255};
    plat::Color 蓝色{0, 0, 255, 255};
    plat::Color 紫色{69, 0, 106, 255};
    plat::Color 装备颜色{255, 255, 255, 255};

    // This cell's own widgets.
    plat::Ref<plat::Image> 装备图片框;
    plat::Ref<plat::Image> 装备图片;
    plat::Ref<plat::Text> 装备名称;
    plat::Ref<plat::Text> 品质;  // the grade's word on the frame
    plat::Ref<plat::Text> 装备等级;
    plat::Ref<plat::Node> 装备按钮;  // with the label node "装备文字"
    plat::Ref<plat::Image> 名称底;   // backdrop of the name, light or dark for the quality colour
    装备界面控件 界面;
    // Templates of the item-obtained popup and the item detail panel.
    std::string 装备获取显示界面 = "装备获取显示界面";
    std::string 装备对比显示页面 = "装备对比显示页面";

    static constexpr int k格子数 = 30;
    // Builds the screen (root node "zhuangbei", hidden) under `parent` and registers its two templates.
    static plat::Node& 创建界面(plat::Node& parent);

    void awake() override;
    void start() override { 刷新UI(); }
    void update(float) override { 刷新UI(); }
    void onDestroy() override;

    void 选择得宝箱(int 宝箱类型);
    // True when an item was made; a refusal shows its tip and changes nothing.
    bool 开启宝箱(int 宝箱类型, const std::string& 货币类型);
    // The diamond shop's purchase: pays 钻石价格 diamonds for a diamond chest only when the bag has room
    // and the diamonds suffice; false (nothing taken, no tip: the shop reports) otherwise.
    bool 钻石开箱(int 钻石价格);
    int 返回词汇数量(int 宝箱类型);
    int 返回装备品质(int 装备词汇数量) const;
    装备属性 返回装备属性(int 装备等级);
    plat::Color 返回装备颜色(int 装备品质) const;
    void 增加宝箱等级();
    void 减少宝箱等级();
    void 携带装备(int 下标);
    void 查看装备属性(int 下标);
    void 滑动条归一();
    void 刷新UI();

  private:
    // The item-obtained popup for the item just appended to slot 栏位.
    void 显示获得(int 栏位);
};

}  // namespace game
