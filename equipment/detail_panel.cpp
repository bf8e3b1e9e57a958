/*
 * Builds the item detail dialog and runs its upkeep buttons. 装备显示 remembers which item is shown
 * and fills the texts from the game state; the buttons then act on that remembered slot key and
 * index. Strengthening and the two enchanting actions show a hint and draw the item again, while a
 * sale offers an undo and closes the dialog. The comparison is a second component on the same
 * root, filled by its own call.
 */
#include "equipment/detail_panel.h"

#include "equipment/items.h"
#include "equipment/panel_text.h"
#include "equipment/quality_mark.h"
#include "equipment/screen_util.h"
#include "equipment/upkeep.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

using namespace equip_ui;
namespace ui = plat::ui;

namespace {

constexpr plat::Color kDialog{40, 46, 78, 255};
constexpr plat::Color kInset{22, 26, 44, 255};

// The comparison rows in kind order, each a text and its arrow.
void 对比行控件(plat::Node& box, zhuangbeiduibi& c) {
    // Ties the two node names of a row to the references they fill, so one loop can build the rows
    // and set the fields of the component.
    struct Row {
        const char* 文本名;
        const char* 图像名;
        plat::Ref<plat::Text>* 文本;
        plat::Ref<plat::Image>* 图像;
    };
    const Row rows[] = {
        {"攻击力文本", "攻击力图像", &c.攻击力文本, &c.攻击力图像},
        {"伤害加深文本", "伤害加深图像", &c.伤害加深文本, &c.伤害加深图像},
        {"攻击伤害加成文本", "攻击伤害加成图像", &c.攻击伤害加成文本, &c.攻击伤害加成图像},
        {"攻击速度文本", "攻击速度图像", &c.攻击速度文本, &c.攻击速度图像},
        {"点击伤害加成文本", "点击伤害加成图像", &c.点击伤害加成文本, &c.点击伤害加成图像},
        {"金币加成文本", "金币加成图像", &c.金币加成文本, &c.金币加成图像},
        {"易伤伤害加成文本", "易伤伤害加成图像", &c.易伤伤害加成文本, &c.易伤伤害加成图像},
    };
    // Seven rows of 48 starting at 60 end at 396, just inside the 400 units of the comparison box;
    // an eighth would not fit.
    float y = 60;
    for (const Row& r : rows) {
        *r.图像 = ui::picture(box, r.图像名, {20, y + 4, 40, 40}, c.无变化图标).image();
        *r.文本 = &文本(box, r.文本名, {76, y, 790, 48}, "", 30);
        y += 48;
    }
}

}  // namespace

zhuangbeishuxingxianshi& zhuangbeishuxingxianshi::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, "zhuangbeishuxingxianshi");
    zhuangbeishuxingxianshi& c = root.addComponent<zhuangbeishuxingxianshi>();
    zhuangbeiduibi& cmp = root.addComponent<zhuangbeiduibi>();

    plat::Node& box = ui::panel(root, "面板", {60, 100, 960, 1730}, kDialog);
    文本(box, "标题", {0, 20, 960, 70}, "装备详情", 44, plat::Align::Center, ui::palette::kGold);

    plat::Node& frame = ui::panel(box, "装备框", {40, 110, 200, 200}, c.白色);
    c.装备框 = frame.image();
    // This dark plate is inset by 8 on each side (200 - 2 * 8 = 184), so the frame's quality
    // colour shows as a border around the picture.
    ui::panel(frame, "底", {8, 8, 184, 184}, {30, 34, 56, 255});
    c.装备图片 = ui::picture(frame, "装备图片", {20, 20, 160, 160}, "").image();
    c.品质 = &品质标记(frame, {8, 8, 80, 40}, 28);
    c.名称底 = ui::panel(box, "名称底", {262, 110, 668, 64}, kInset).image();
    c.装备名称 = &文本(box, "装备名称", {270, 110, 660, 64}, "", 42);
    c.装备等级 = &文本(box, "装备等级", {270, 180, 660, 56}, "", 34);
    c.装备价值 = &文本(box, "装备价值", {270, 240, 660, 56}, "", 34, plat::Align::Left, ui::palette::kGold);

    c.属性底 = ui::panel(box, "属性底", {40, 330, 880, 330}, kInset).image();
    c.装备属性 = &文本(box, "装备属性", {64, 340, 840, 310}, "", 32);

    plat::Node& compare = ui::box(box, "装备对比", {40, 680, 880, 400});
    文本(compare, "标题", {0, 0, 880, 50}, "与已装备对比", 32, plat::Align::Left, ui::palette::kTextDim);
    对比行控件(compare, cmp);

    c.魂晶数量文本 = &文本(box, "魂晶数量文本", {40, 1090, 300, 50}, "", 28);
    c.强化石数量文本 = &文本(box, "强化石数量文本", {340, 1090, 300, 50}, "", 28);
    c.点化石数量文本 = &文本(box, "点化石数量文本", {640, 1090, 290, 50}, "", 28);

    // Each a fingertip tall and a finger apart, on a 9:16 phone too, where a touch reaches beyond a
    // button 100 units tall to about 127 and the gap is 23; the sale well away from the rest.
    constexpr float kStep = 150, y = 1145;
    // The offset of 25 centres a text 50 tall beside a button 100 tall.
    c.强化消耗强化石文本 = &文本(box, "强化消耗强化石文本", {40, y + 25, 280, 50}, "", 30);
    文本(box, "魂晶说明", {320, y + 25, 160, 50}, "消耗魂晶:", 30);
    c.强化消耗魂晶文本 =
        &文本(box, "强化消耗魂晶文本", {480, y + 25, 210, 50}, "", 30, plat::Align::Left, ui::palette::kGold);
    ui::button(box, "强化装备", {700, y, 220, 100}, "强化", [&c] { c.强化装备(); });
    文本(box, "点化说明", {40, y + kStep + 25, 640, 50}, "点化消耗点化石:1", 30);
    ui::button(box, "点化装备", {700, y + kStep, 220, 100}, "点化", [&c] { c.点化装备(); });
    c.点化升级消耗文本 = &文本(box, "点化升级消耗文本", {40, y + 2 * kStep + 25, 640, 50}, "", 30);
    ui::button(box, "点化升级", {700, y + 2 * kStep, 220, 100}, "点化升级", [&c] { c.点化升级(); });

    // The fourth button row starts at 1145 + 3 * 150 = 1595 and ends at 1695, which leaves 35
    // units of the panel below it.
    ui::button(
        box, "出售装备", {120, y + 3 * kStep, 300, 100}, "出售", [&c] { c.出售装备(); }, ui::palette::kDanger,
        38);
    ui::button(
        box, "隐藏", {540, y + 3 * kStep, 300, 100}, "关闭", [&c] { c.隐藏(); }, ui::palette::kButtonAlt, 38);
    return c;
}

std::string zhuangbeishuxingxianshi::返回装备属性类型(int 装备属性类型) {
    // The game:: prefix is needed: inside the class the bare name means this method, which would
    // call itself. The same holds for sun and the upkeep actions below.
    return std::string(game::返回装备属性类型(装备属性类型));
}

plat::Color zhuangbeishuxingxianshi::返回装备品质(int 装备) const {
    switch (装备) {
        case 1:
            return 绿色;
        case 2:
            return 蓝色;
        case 3:
            return 紫色;
        // Grade 0 and numbers outside 1 to 3 are shown in white.
        default:
            return 白色;
    }
}

int zhuangbeishuxingxianshi::sun(int n) {
    return game::sun(n);
}

void zhuangbeishuxingxianshi::装备显示(int 下标, const std::string& 装备类型) {
    // The upkeep methods pass this very member back in, so the assignment can be to itself, which
    // leaves a string unchanged.
    装备的类型 = 装备类型;
    装备的下标 = 下标;
    const 基础& r = *全局数据::数据;
    // If the item is not found, its texts stay as they were and only the stock counts below are
    // refreshed.
    if (const 装备* item = 查找装备(r, 装备类型, 下标)) {
        const plat::Color q = 返回装备品质(item->装备品质);
        // The attribute text now on screen is an input here, so it has to be read before it is
        // replaced further down.
        详情文本 t = 装备详情(*item, 装备属性->text());
        装备框->setColor(q);
        装备图片->setSprite(item->装备图标.value_or(""));
        装备名称->setText(std::move(t.装备名称));
        装备名称->setColor(q);
        显示品质(*品质, item->装备品质);
        名称底->setColor(品质文字底色(item->装备品质));
        属性底->setColor(品质文字底色(item->装备品质));
        装备属性->setColor(品质底上文字色(item->装备品质));
        装备等级->setText(std::move(t.装备等级));
        装备价值->setText(std::move(t.装备价值));
        // These two results are optional; when one is absent the text already shown stays.
        if (t.装备属性) 装备属性->setText(std::move(*t.装备属性));
        if (t.点化升级消耗文本) 点化升级消耗文本->setText(std::move(*t.点化升级消耗文本));
        强化消耗强化石文本->setText(std::move(t.强化消耗强化石文本));
        强化消耗魂晶文本->setText(std::move(t.强化消耗魂晶文本));
    }
    库存文本 s = 装备库存(r);
    魂晶数量文本->setText(std::move(s.魂晶数量文本));
    强化石数量文本->setText(std::move(s.强化石数量文本));
    点化石数量文本->setText(std::move(s.点化石数量文本));
}

void zhuangbeishuxingxianshi::显示提示(const std::string& text) {
    // Actions report through their hint text, and an empty one shows nothing.
    if (!text.empty()) 提示(text, k养成提示秒数);
}

void zhuangbeishuxingxianshi::出售装备() {
    // The equipped item stays, and so does the panel.
    if (auto sold = game::出售装备(*全局数据::数据, 装备的类型, 装备的下标, true)) {
        // The sale result is moved into the undo offer, so it must not be read afterwards. When
        // nothing was sold, neither step runs.
        提供撤销(std::move(*sold));
        隐藏();
    }
}

void zhuangbeishuxingxianshi::强化装备() {
    // The action comes first and the redraw second, so the texts, costs and stock counts show the
    // state after it.
    显示提示(game::强化装备(*全局数据::数据, 装备的类型, 装备的下标).提示);
    装备显示(装备的下标, 装备的类型);
}

void zhuangbeishuxingxianshi::点化装备() {
    显示提示(game::点化装备(*全局数据::数据, 装备的类型, 装备的下标, engine().random()).提示);
    装备显示(装备的下标, 装备的类型);
}

void zhuangbeishuxingxianshi::点化升级() {
    显示提示(game::点化升级(*全局数据::数据, 装备的类型, 装备的下标).提示);
    装备显示(装备的下标, 装备的类型);
}

void zhuangbeishuxingxianshi::隐藏() {
    // Destroys the panel rather than hiding it; showing an item again takes a new 创建.
    node().destroy();
}

void zhuangbeiduibi::装备对比显示(int 装备下标, int 装备类型) {
    auto rows = 装备对比(*全局数据::数据, 装备下标, 装备类型);
    // Without a comparison result the rows keep their present look, which after 创建 is blank text
    // beside the no-change icon.
    if (!rows) return;
    // Matched to the result rows by index alone, so this order must be the one 装备对比 returns;
    // swapping two entries would put values beside the wrong icons.
    const std::array<std::pair<plat::Text*, plat::Image*>, k对比种类> widgets{{
        {攻击力文本, 攻击力图像},
        {伤害加深文本, 伤害加深图像},
        {攻击伤害加成文本, 攻击伤害加成图像},
        {攻击速度文本, 攻击速度图像},
        {点击伤害加成文本, 点击伤害加成图像},
        {金币加成文本, 金币加成图像},
        {易伤伤害加成文本, 易伤伤害加成图像},
    }};
    for (size_t i = 0; i < widgets.size(); ++i) {
        const 对比行& row = (*rows)[i];
        // A rise gives green and the up arrow, a fall red and the down arrow; whatever is neither
        // counts as unchanged, with white and the sideways arrow.
        const plat::Color colour = row.趋势 == 变化::上升 ? 绿色 : row.趋势 == 变化::下降 ? 红色 : 白色;
        const std::string& icon = row.趋势 == 变化::上升   ? 上升图标
                                  : row.趋势 == 变化::下降 ? 下降图标
                                                           : 无变化图标;
        widgets[i].first->setText(row.文本);
        widgets[i].first->setColor(colour);
        widgets[i].second->setSprite(icon);
        widgets[i].second->setColor(colour);
    }
}

}  // namespace game
