/*
 * Shows one item of the record in a modal dialog and lets the player sell it or close it. 创建
 * builds the nodes with empty texts, and 装备获得显示 must follow to fill them and to remember the slot
 * key and index. The sell button looks the item up again by that pair, so no item pointer is kept
 * between touches.
 */
#include "equipment/obtained_popup.h"

#include "equipment/items.h"
#include "equipment/panel_text.h"
#include "equipment/quality_mark.h"
#include "equipment/screen_util.h"
#include "equipment/upkeep.h"
#include "platform/ui.h"

namespace game {

using namespace equip_ui;
namespace ui = plat::ui;

namespace {
constexpr plat::Color kDialog{40, 46, 78, 255};
constexpr plat::Color kInset{22, 26, 44, 255};
}  // namespace

zhuangbeixianshi& zhuangbeixianshi::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, "zhuangbeixianshi");
    zhuangbeixianshi& c = root.addComponent<zhuangbeixianshi>();
    // The dialog sits inside the full-screen closing button, so a touch anywhere but on the sell button
    // reaches it.
    plat::Node& anywhere = ui::panel(root, "点击任意出", {0, 0, 1080, 1920}, {0, 0, 0, 0});
    // The callbacks hold c by reference; their buttons sit under the root node that carries it.
    按钮(anywhere, [&c] { c.点击任意出(); });

    plat::Node& box = ui::panel(anywhere, "面板", {140, 500, 800, 900}, kDialog);
    文本(box, "标题", {0, 30, 800, 70}, "获得装备", 46, plat::Align::Center, ui::palette::kGold);
    plat::Node& frame = ui::panel(box, "装备框", {300, 120, 200, 200}, kInset);
    c.装备图标 = ui::picture(frame, "装备图标", {20, 20, 160, 160}, "").image();
    c.品质 = &品质标记(frame, {8, 8, 80, 40}, 28);
    c.属性底 = ui::panel(box, "属性底", {60, 336, 680, 340}, kInset).image();
    c.装备名称 = &文本(box, "装备名称", {0, 340, 800, 64}, "", 42, plat::Align::Center);
    c.装备属性 = &文本(box, "装备属性", {80, 420, 640, 260}, "", 32, plat::Align::Left);
    ui::button(
        box, "出售装备", {250, 700, 300, 90}, "出售", [&c] { c.出售装备(); }, ui::palette::kDanger, 36);
    文本(box, "说明", {0, 815, 800, 50}, "点击任意处关闭", 28, plat::Align::Center, ui::palette::kTextDim);
    return c;
}

// Returns a colour, not a grade, and reads it from this component's own fields instead of 装备色.
plat::Color zhuangbeixianshi::返回装备品质(int 装备) const {
    switch (装备) {
        case 1:
            return 绿色;
        case 2:
            return 蓝色;
        case 3:
            return 紫色;
        default:
            return 白色;
    }
}

std::string zhuangbeixianshi::返回装备属性类型(int 装备属性类型) {
    // The game:: qualifier is needed: without it the member would call itself.
    return std::string(game::返回装备属性类型(装备属性类型));
}

void zhuangbeixianshi::装备获得显示(int 下标, const std::string& 键) {
    装备下标 = 下标;
    装备类型 = 键;
    const 装备* item = 查找装备(*全局数据::数据, 键, 下标);
    // With no such item the texts stay as they were, and a later sale finds nothing to sell.
    if (!item) return;
    const plat::Color q = 返回装备品质(item->装备品质);
    装备名称->setText(item->装备名称.value_or(""));
    装备名称->setColor(q);
    显示品质(*品质, item->装备品质);
    // Must follow the same grade as the text colour: blue and purple need the light backdrop.
    属性底->setColor(品质文字底色(item->装备品质));
    // A new item has neither enhancement nor a skill line: raw values only.
    装备属性->setText(属性行文本(*item, false).value_or(""));
    装备属性->setColor(q);
    装备图标->setSprite(item->装备图标.value_or(""));
}

void zhuangbeixianshi::出售装备() {
    // Closes whether or not it sold: an equipped item (or a stale index) simply stays.
    if (auto sold = game::出售装备(*全局数据::数据, 装备类型, 装备下标, false)) 提供撤销(std::move(*sold));
    点击任意出();
}

void zhuangbeixianshi::点击任意出() {
    // This takes down the node carrying the component, so 出售装备 calls it last.
    node().destroy();
}

}  // namespace game
