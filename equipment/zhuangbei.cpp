/*
 * Builds the equipment screen and keeps it in step with the game record. 创建界面 first makes the
 * shared widgets and collects them in one struct, then builds the grid cells, each of which
 * receives a copy of that struct and so must come last. Taps go through a cell's zhuangbei to the
 * rule functions, which work on the record in 全局数据::数据. Nothing is pushed back to the widgets:
 * 刷新UI reads the record again on each update and redraws the shared texts, the visible page and
 * its own cell.
 */
#include "equipment/zhuangbei.h"

#include <algorithm>
#include <array>
#include <memory>

#include "battle/number_format.h"
#include "equipment/detail_panel.h"
#include "equipment/equipment.h"
#include "equipment/items.h"
#include "equipment/obtained_popup.h"
#include "equipment/quality_mark.h"
#include "equipment/screen_util.h"
#include "platform/engine.h"
#include "platform/number_text.h"
#include "platform/ui.h"

namespace game {

using namespace equip_ui;
namespace ui = plat::ui;

namespace {

constexpr float kTipSeconds = 3;
constexpr plat::Color kScreen{18, 20, 36, 255};
constexpr plat::Color kCellBack{30, 34, 56, 255};
constexpr plat::Color kTabOff = ui::palette::kPanelLight;
constexpr plat::Color kTabOn = ui::palette::kButton;

// Grid geometry: five columns, the rows scrolled in the view.
constexpr int kColumns = 5;
// A cell's picture and its 装备 button are both fingertip-sized, a finger apart from the next row on a
// 9:16 phone too, where the button's touch (about 127 units) reaches beyond its drawing.
constexpr float kCellW = 192, kCellH = 292, kPitchX = 202, kPitchY = 332;
// Five columns at a pitch of 202 fill the 1010 units of the viewport, and 1440 / 332 shows a
// little over four rows at a time.
constexpr float kViewH = 1440;

// 几率 is caption text only. Opening a chest passes on just its index, so editing these odds does
// not change what is drawn.
struct 宝箱样式 {
    const char* 名称;
    const char* 几率;
    plat::Color 颜色;
};
// The row number is the chest type: it also picks the price widget, the picture Chest_1 to Chest_4
// and the argument of 选择得宝箱, so the order must not change on its own.
constexpr 宝箱样式 k宝箱样式[k宝箱种类] = {
    {"木质宝箱", "1条70%  2条20%\n3条9%  4条1%", {222, 184, 135, 255}},
    {"青铜宝箱", "1条50%  2条30%\n3条10%  4条10%", {224, 152, 84, 255}},
    {"黄金宝箱", "1条20%  2条30%\n3条20%  4条30%", {255, 214, 90, 255}},
    {"钻石宝箱", "1条10%  2条10%\n3条20%  4条60%", {0, 255, 255, 255}},
};

plat::Toggle& 标签页(plat::Node& parent, const char* name, const char* caption, float x) {
    plat::Node& n = ui::panel(parent, name, {x, 0, 150, 96}, kTabOff);
    // The tab's colour tells which one is on (the page draws no check mark on tabs).
    文本(n, "文本", {0, 0, 150, 96}, caption, 36, plat::Align::Center);
    return n.addToggle();
}

// Reads the toggles as they stand, so it has to run after all of them have been set; setting one
// without notification does not recolour it.
void 标签颜色(const std::array<plat::Toggle*, 6>& tabs) {
    for (plat::Toggle* t : tabs) t->node().image()->setColor(t->isOn() ? kTabOn : kTabOff);
}

// The page's buttons act through the first cell, built after it: the closures share the slot that
// will point at it.
void 建宝箱页(plat::Node& view, 装备界面控件& w, const std::shared_ptr<zhuangbei*>& first) {
    plat::Node& page = ui::panel(view, "装备获取界面", {30, 0, 1020, 1460}, ui::palette::kPanel);
    w.装备获取界面 = &page;
    // The closure copies the shared_ptr and reads *first only when tapped. The slot is still null
    // at this point, so capturing the zhuangbei* itself would keep that null.
    ui::button(
        page, "减少宝箱等级", {30, 30, 120, 90}, "－", [first] { (*first)->减少宝箱等级(); },
        ui::palette::kButtonAlt, 48);
    w.宝箱等级文本 = &文本(page, "宝箱等级文本", {160, 30, 700, 90}, "", 40, plat::Align::Center);
    ui::button(
        page, "增加宝箱等级", {870, 30, 120, 90}, "＋", [first] { (*first)->增加宝箱等级(); },
        ui::palette::kButtonAlt, 48);

    // Addresses of the members of w, so that the loop below fills the caller's struct by index;
    // the cells later copy these refs from it.
    plat::Ref<plat::Text>* prices[k宝箱种类] = {&w.木质宝箱价格, &w.青铜宝箱价格, &w.黄金宝箱价格,
                                                &w.钻石宝箱价格};
    const char* priceNames[k宝箱种类] = {"木质宝箱价格", "青铜宝箱价格", "黄金宝箱价格", "钻石宝箱价格"};
    for (int i = 0; i < k宝箱种类; ++i) {
        const 宝箱样式& s = k宝箱样式[i];
        // Two cards to a row: i = 3 gives x = 20 + 500 = 520 and y = 150 + 650 = 800, so the last
        // card ends at 1000 by 1430, inside the 1020 by 1460 page.
        const float x = 20 + float(i % 2) * 500, y = 150 + float(i / 2) * 650;
        plat::Node& card =
            ui::panel(page, "宝箱" + std::to_string(i), {x, y, 480, 630}, ui::palette::kPanelLight);
        ui::picture(card, "宝箱图片", {120, 20, 240, 240}, "baoxiang/Chest_" + std::to_string(i + 1));
        文本(card, "宝箱名称", {0, 270, 480, 60}, s.名称, 42, plat::Align::Center, s.颜色);
        文本(card, "宝箱几率", {0, 335, 480, 100}, s.几率, 30, plat::Align::Center, ui::palette::kTextDim);
        文本(card, "价格说明", {40, 445, 150, 56}, "价格:", 34, plat::Align::Right);
        *prices[i] =
            &文本(card, priceNames[i], {200, 445, 240, 56}, "", 34, plat::Align::Left, ui::palette::kGold);
        ui::button(card, "选择得宝箱" + std::to_string(i), {90, 520, 300, 90}, "开启",
                   [first, i] { (*first)->选择得宝箱(i); });
    }
}

// Builds cell i in reading order: i = 7 is column 2, row 1, at x = 404, y = 332. Item texts, icon
// and colours stay blank here; 刷新UI fills them in.
zhuangbei& 建格子(plat::Node& grid, int i, const 装备界面控件& w) {
    plat::Node& cell =
        ui::box(grid, "zhuangbei" + std::to_string(i),
                {float(i % kColumns) * kPitchX, float(i / kColumns) * kPitchY, kCellW, kCellH});
    zhuangbei& c = cell.addComponent<zhuangbei>();
    c.下标 = i;
    // A copy, so w must already hold all the shared widgets; one added to w after this would stay
    // unset in the cell.
    c.界面 = w;
    plat::Node& frame = ui::panel(cell, "装备图片框", {21, 0, 150, 140}, c.白色);
    c.装备图片框 = frame.image();
    // Inset by 6 units on each side, which leaves the frame visible as a border in the item's
    // quality colour.
    ui::panel(frame, "底", {6, 6, 138, 128}, kCellBack);
    c.装备图片 = ui::picture(frame, "装备图片", {16, 11, 118, 118}, "").image();
    // A line as tall as the smallest text the phone draws needs.
    c.装备等级 = &文本(frame, "装备等级", {6, 88, 138, 46}, "", 28, plat::Align::Right);
    c.品质 = &品质标记(frame, {6, 6, 72, 38}, 28);
    c.名称底 = ui::panel(cell, "名称底", {4, 141, kCellW - 8, 44}, {0, 0, 0, 0}).image();
    c.装备名称 = &文本(cell, "装备名称", {0, 140, kCellW, 46}, "", 28, plat::Align::Center);
    // Over the frame: a tap on the item opens its details.
    plat::Node& view = ui::panel(cell, "查看装备属性", {21, 0, 150, 140}, {0, 0, 0, 0});
    // The handler refers to the component and reads 下标 at the tap, so it follows the cell's own
    // index.
    按钮(view, [&c] { c.查看装备属性(c.下标); });

    plat::Node& equip = ui::picture(cell, "装备按钮", {16, 196, 160, 96}, "UI/UI_Button_Orange");
    按钮(equip, [&c] { c.携带装备(c.下标); });
    文本(equip, "装备文字", {0, 0, 160, 96}, "装备", 28, plat::Align::Center, c.黑色);
    c.装备按钮 = &equip;
    return c;
}

}  // namespace

plat::Node& zhuangbei::创建界面(plat::Node& parent) {
    plat::Engine& engine = parent.engine();
    // The two names registered here must equal the defaults of 装备获取显示界面 and 装备对比显示页面 in the class,
    // because the cells instantiate the popups by those strings.
    engine.registerTemplate("装备获取显示界面",
                            [](plat::Node& p) -> plat::Node& { return zhuangbeixianshi::创建(p).node(); });
    engine.registerTemplate("装备对比显示页面", [](plat::Node& p) -> plat::Node& {
        return zhuangbeishuxingxianshi::创建(p).node();
    });

    plat::Node& root = ui::panel(parent, "zhuangbei", {0, 0, 1080, 1920}, kScreen);
    文本(root, "标题", {0, 40, 1080, 80}, "装备", 52, plat::Align::Center, ui::palette::kGold);
    // Closing only hides the root. The screen and its cells stay built, and 装备入口 shows the same
    // node again.
    ui::button(
        root, "关闭", {900, 40, 150, 80}, "关闭", [&root] { root.setActive(false); }, ui::palette::kDanger,
        36);

    装备界面控件 w;
    文本(root, "魂晶说明", {40, 134, 130, 60}, "魂晶:", 34);
    w.魂晶显示文本 =
        &文本(root, "魂晶显示文本", {170, 134, 440, 60}, "", 34, plat::Align::Left, ui::palette::kGold);
    文本(root, "背包说明", {640, 134, 130, 60}, "背包:", 34);
    w.背包上限 = &文本(root, "背包上限", {770, 134, 270, 60}, "", 34);

    // A finger's gap (8 CSS px) between the tabs and from the page below them, whose first cells' touch
    // starts at its top.
    plat::Node& tabs = ui::box(root, "标签", {30, 200, 1020, 96});
    w.宝箱是否选中 = &标签页(tabs, "宝箱是否选中", "宝箱", 0);
    w.武器是否选中 = &标签页(tabs, "武器是否选中", "武器", 174);
    w.衣服是否选中 = &标签页(tabs, "衣服是否选中", "衣服", 348);
    w.裤子是否选中 = &标签页(tabs, "裤子是否选中", "裤子", 522);
    w.鞋子是否选中 = &标签页(tabs, "鞋子是否选中", "鞋子", 696);
    w.手套是否选中 = &标签页(tabs, "手套是否选中", "手套", 870);
    // The chest tab is the starting page. The change handlers are attached further down, so the
    // colours are set there by a direct call.
    w.宝箱是否选中->setOnWithoutNotify(true);

    // The cells' operations are reached through the first cell; every cell would do.
    auto first = std::make_shared<zhuangbei*>(nullptr);
    plat::Node& chestView = ui::box(root, "宝箱阴影", {0, 336, 1080, 1460});
    w.宝箱阴影 = &chestView.addDisplayGroup();
    建宝箱页(chestView, w, first);

    plat::Node& gridView = ui::box(root, "装备阴影", {0, 336, 1080, 1460});
    w.装备阴影 = &gridView.addDisplayGroup();
    plat::Node& viewport = ui::box(gridView, "格子", {30, 0, 1010, kViewH});
    plat::Node& content = ui::box(viewport, "内容", {0, 0, 1010, kViewH});
    plat::Node& bar = ui::panel(gridView, "滑动条", {1046, 0, 20, kViewH}, ui::palette::kPanelLight);
    w.滑动条 = &bar.addScrollbar();
    // 1 is the top; the content moves up by the part of it that does not fit.
    const int rows = (k格子数 + kColumns - 1) / kColumns;
    // With 30 cells there are 6 rows: 6 * 332 - 1440 = 552 units do not fit. The handle then
    // covers 1440 / 1992, about 0.72 of the bar, and value 0 moves the content to y = -552. If
    // everything fitted, overflow would be 0 and the content would not move.
    const float overflow = std::max(0.0f, float(rows) * kPitchY - kViewH);
    w.滑动条->setSize(overflow > 0 ? kViewH / (kViewH + overflow) : 1.0f);
    w.滑动条->setValue(1);
    w.滑动条->onChange([&content, overflow](float v) { content.setPosition(0, -(1 - v) * overflow); });

    for (int i = 0; i < k格子数; ++i) {
        zhuangbei& c = 建格子(content, i, w);
        if (i == 0) *first = &c;
    }
    zhuangbei* cell0 = *first;

    const std::array<plat::Toggle*, 6> all{w.宝箱是否选中, w.武器是否选中, w.衣服是否选中,
                                           w.裤子是否选中, w.鞋子是否选中, w.手套是否选中};
    标签颜色(all);
    for (plat::Toggle* t : all) {
        // The tabs are one group: exactly one is on, and switching tabs goes back to the top of the grid.
        t->onChange([t, all, cell0](bool on) {
            // Tapping the tab that is already on would turn it off and leave none selected, so it
            // is switched back on silently.
            if (!on) {
                t->setOnWithoutNotify(true);
                return;
            }
            // Silent as well: a notified switch-off would enter the branch above in the other
            // tab's handler and turn that tab on again.
            for (plat::Toggle* other : all)
                if (other != t) other->setOnWithoutNotify(false);
            标签颜色(all);
            cell0->滑动条归一();
        });
    }
    root.setActive(false);
    return root;
}

void 装备入口(plat::Node& 背景) {
    // Before the screen, so that the open screen covers it; between the battle's two buttons under the
    // health bar, clear of the roster list.
    ui::button(
        背景, "显示装备", {380, 1024, 320, 88}, "装备",
        [&背景] {
            // Looked up by name at the tap, since the screen does not exist yet when this button
            // is made.
            if (plat::Node* n = 背景.find("zhuangbei")) n->setActive(true);
        },
        ui::palette::kButton, 36);
    zhuangbei::创建界面(背景);
}

void zhuangbei::awake() {
    instance = this;
}

void zhuangbei::onDestroy() {
    // Only the cell that instance points at may clear it; another cell going away must leave the
    // pointer alone.
    if (instance == this) instance = nullptr;
}

void zhuangbei::选择得宝箱(int 宝箱类型) {
    开启宝箱(宝箱类型, std::string(k魂晶货币));
}

// The free function of the same name decides the outcome, and this method only reports it. The
// game:: prefix is needed because the member hides that function. 栏位 is used only once both
// refusals have been ruled out.
bool zhuangbei::开启宝箱(int 宝箱类型, const std::string& 货币类型) {
    基础& r = *全局数据::数据;
    const 开箱 result = game::开启宝箱(r, 宝箱类型, 货币类型, engine().random());
    if (result.结果 == 开箱结果::背包已满) {
        提示(k背包已满提示, kTipSeconds);
        return false;
    }
    if (result.结果 == 开箱结果::魂晶不足) {
        提示(k魂晶不足提示, kTipSeconds);
        return false;
    }
    显示获得(result.栏位);
    return true;
}

// Takes the last entry of the slot's list as the new item, for example index 3 when the list now
// holds 4. It must therefore run right after the opening, before the list changes again.
void zhuangbei::显示获得(int 栏位) {
    plat::Node* popup = engine().instantiate(装备获取显示界面, 对话框父节点(node()));
    if (auto* c = popup ? popup->getComponent<zhuangbeixianshi>() : nullptr)
        c->装备获得显示(int(全局数据::数据->装备栏(栏位).size()) - 1,
                        std::string(k装备栏位[size_t(栏位)].键));
}

// Any result other than 成功 comes back as the same false, so the caller cannot tell a full bag from
// too few diamonds by the return value.
bool zhuangbei::钻石开箱(int 钻石价格) {
    基础& r = *全局数据::数据;
    const 开箱 result = 购买钻石宝箱(r, 钻石价格, engine().random());
    if (result.结果 != 开箱结果::成功) return false;
    显示获得(result.栏位);
    return true;
}

int zhuangbei::返回词汇数量(int 宝箱类型) {
    return game::返回词汇数量(宝箱类型, engine().random());
}

int zhuangbei::返回装备品质(int 装备词汇数量) const {
    return game::返回装备品质(装备词汇数量);
}

装备属性 zhuangbei::返回装备属性(int 等级) {
    return game::返回装备属性(等级, engine().random());
}

// Grades 1 to 3 have their own colours; any other value, 0 and 4 included, is shown in white.
plat::Color zhuangbei::返回装备颜色(int 装备品质) const {
    switch (装备品质) {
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

// Changes no widget itself: the level text and the four prices follow at the next 刷新UI.
void zhuangbei::增加宝箱等级() {
    game::增加宝箱等级(*全局数据::数据);
}

void zhuangbei::减少宝箱等级() {
    game::减少宝箱等级(*全局数据::数据);
}

// 装备的类型 is the key stored by this cell's last 刷新UI on a slot tab, so index and key refer to the
// list the player sees.
void zhuangbei::携带装备(int 下标_) {
    game::携带装备(*全局数据::数据, 装备的类型, 下标_);
}

void zhuangbei::查看装备属性(int 下标_) {
    auto slot = 栏位下标(装备的类型);
    if (!slot) return;
    const auto& list = 全局数据::数据->装备栏(*slot);
    // The tap area stays active on empty cells, so with 5 items a tap on cell 7 arrives here and
    // must end before a panel is created.
    if (下标_ < 0 || size_t(下标_) >= list.size()) return;
    plat::Node* panel = engine().instantiate(装备对比显示页面, 对话框父节点(node()));
    if (!panel) return;
    // The panel carries two components that are filled separately: one takes the slot's key, the
    // other its number.
    if (auto* c = panel->getComponent<zhuangbeishuxingxianshi>()) c->装备显示(下标_, 装备的类型);
    if (auto* c = panel->getComponent<zhuangbeiduibi>()) c->装备对比显示(下标_, *slot);
}

void zhuangbei::滑动条归一() {
    if (界面.滑动条) 界面.滑动条->setValue(1);
}

// The first half writes the shared widgets, which every cell repeats with the same values; the
// second half, from the slot list on, concerns this cell alone.
void zhuangbei::刷新UI() {
    const 基础& r = *全局数据::数据;
    const 装备界面控件& w = 界面;
    w.魂晶显示文本->setText(常规数字文本(r.魂晶));
    w.宝箱等级文本->setText("宝箱等级:" + std::to_string(r.宝箱等级) + "(" +
                            std::to_string(r.通关最大关卡数) + ")");
    w.背包上限->setText(std::to_string(装备总数(r)) + "/" + std::to_string(k背包上限));

    if (w.宝箱是否选中->isOn()) {
        w.装备获取界面->setActive(true);
        // Alpha alone would only make a page invisible. Both groups cover the same rectangle, so
        // input blocking and interactivity are switched along with it to keep the hidden page from
        // taking taps.
        w.宝箱阴影->setAlpha(1);
        w.宝箱阴影->setBlocksInput(true);
        w.宝箱阴影->setInteractable(true);
        w.装备阴影->setAlpha(0);
        w.装备阴影->setBlocksInput(false);
        w.装备阴影->setInteractable(false);
        plat::Text* prices[k宝箱种类] = {w.木质宝箱价格, w.青铜宝箱价格, w.黄金宝箱价格, w.钻石宝箱价格};
        for (int i = 0; i < k宝箱种类; ++i) prices[i]->setText(数字文本(宝箱价格(i, r.宝箱等级)));
        // On the chest tab the cell's own part is skipped: 装备的类型 and the cell's picture keep their
        // last state until a slot tab is chosen.
        return;
    }
    w.宝箱阴影->setAlpha(0);
    w.宝箱阴影->setBlocksInput(false);
    w.宝箱阴影->setInteractable(false);
    w.装备阴影->setAlpha(1);
    w.装备阴影->setBlocksInput(true);
    w.装备阴影->setInteractable(true);
    if (w.装备获取界面->activeSelf()) w.装备获取界面->setActive(false);

    // The position in this array is used as the slot number for both k装备栏位 and 装备栏, so its order
    // must match theirs.
    const std::array<plat::Toggle*, k装备栏数> tabs{w.武器是否选中, w.衣服是否选中, w.裤子是否选中,
                                                    w.鞋子是否选中, w.手套是否选中};
    int slot = -1;
    for (size_t s = 0; s < tabs.size() && slot < 0; ++s)
        if (tabs[s]->isOn()) slot = int(s);
    if (slot < 0) return;
    装备的类型 = std::string(k装备栏位[size_t(slot)].键);

    const auto& list = r.装备栏(slot);
    plat::Text* caption = 装备按钮->find("装备文字")->text();
    // Cells past the end of the list are blanked: with 7 items, cells 0 to 6 are filled and 7 to
    // 29 cleared. The clearing undoes what an earlier tab or item left in the cell.
    if (下标 < 0 || size_t(下标) >= list.size()) {
        装备按钮->setActive(false);
        // An image without a sprite is a filled rectangle: a cleared icon is also see-through.
        装备图片->setSprite({});
        装备图片->setColor({255, 255, 255, 0});
        装备图片框->setColor(白色);
        装备名称->setText({});
        名称底->setColor({0, 0, 0, 0});
        装备等级->setText({});
        清除品质(*品质);
        return;
    }
    const 装备& item = list[size_t(下标)];
    // Needed because the branch above switches the button off while the cell is empty.
    装备按钮->setActive(true);
    装备颜色 = 返回装备颜色(item.装备品质);
    装备图片->setSprite(item.装备图标.value_or(""));
    装备图片->setColor(白色);
    装备图片框->setColor(装备颜色);
    装备名称->setText(item.装备名称.value_or(""));
    装备名称->setColor(装备颜色);
    名称底->setColor(品质文字底色(item.装备品质));
    显示品质(*品质, item.装备品质);
    装备等级->setText("LV:" + std::to_string(item.装备等级));
    plat::Button* button = 装备按钮->button();
    // Both branches set the same four things, picture, interactivity, caption and caption colour,
    // because the cell may have shown an item in the other state a frame earlier. A worn item
    // keeps its button visible but it cannot be pressed.
    if (item.是否装备) {
        装备按钮->image()->setSprite("UI/UI_Bar");
        button->setInteractable(false);
        caption->setText("已装备");
        caption->setColor(白色);
    } else {
        装备按钮->image()->setSprite("UI/UI_Button_Orange");
        button->setInteractable(true);
        caption->setText("装备");
        caption->setColor(黑色);
    }
}

}  // namespace game
