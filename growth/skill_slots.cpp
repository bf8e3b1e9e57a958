// The upgrade panel's skill slots: a tap on slot 2 or 3 opens the change dialog, which redraws the slot
// for diamonds or leads to the choice panel where a skill book names the skill; the level buttons buy a
// slot level for a skill pill and repeat while held.
#include <array>
#include <string>

#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "growth/hold_repeat.h"
#include "growth/shengji.h"
#include "growth/skill_slot_rules.h"
#include "platform/engine.h"
#include "platform/gcc_warnings.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using plat::Rect;

constexpr float kDrawTip = 3;
constexpr float kLevelTip = 1;
constexpr float kBookShortTip = 2;
constexpr float kBookTip = 1;
constexpr plat::Color kClear{0, 0, 0, 0};
constexpr plat::Color kPrice{255, 110, 110, 255};

void 技能提示(const std::string& 文字, float 秒) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(文字, 秒);
}

plat::Text& 文字(plat::Node& parent, const char* name, Rect r, std::string text = {}, int size = 34,
                 plat::Color color = ui::palette::kText, Align align = Align::Left) {
    return *ui::label(parent, name, r, std::move(text), size, color, align).text();
}

int 目录大小() {
    return int(全局技能::技能.size());
}

// What the player holds for the slots, redrawn every frame like the rest of the panel.
class 技能栏持有 : public plat::Component {
  public:
    std::array<plat::Text*, 3> 技能丹{};
    plat::Text* 钻石 = nullptr;

    void update(float) override {
        const 基础& r = *全局数据::数据;
        // Both figures change seldom: the texts are built again only when one did (or the notation).
        const 记法 n = 当前记法();
        if (写过_ && r.技能丹 == 技能丹数_ && r.钻石 == 钻石数_ && n == 记法_) return;
        写过_ = true;
        技能丹数_ = r.技能丹;
        钻石数_ = r.钻石;
        记法_ = n;
        const std::string pills = "技能丹:" + 数字文本(r.技能丹);
        for (plat::Text* t : 技能丹)
            if (t) t->setText(pills);
        钻石->setText("拥有钻石:" + 数字文本(r.钻石));
    }

  private:
    bool 写过_ = false;
    decltype(基础::技能丹) 技能丹数_{};
    decltype(基础::钻石) 钻石数_{};
    记法 记法_ = 记法::标准;
};

}  // namespace

void shengji::加入技能栏() {
    plat::Node& root = node();
    plat::Node* skills = root.find("面板/技能");
    // The holdings refresh on the panel's root, so the dialogs' diamond line is kept up even without rows.
    技能栏持有& held = root.addComponent<技能栏持有>();

    static constexpr const char* kRow[] = {"技能一", "技能二", "技能三"};
    static constexpr const char* kChange[] = {"更换技能一", "更换技能二", "更换技能三"};
    void (shengji::*const change[])() = {&shengji::更换技能一, &shengji::更换技能二, &shengji::更换技能三};
    for (int i = 0; skills && i < 3; ++i) {
        plat::Node* row = skills->find(kRow[i]);
        if (!row) continue;
        // The name and the pill count make room for the level button beside them; the description
        // runs on below it. A tap on the row left of the button starts a change, a finger's gap from it.
        if (plat::Node* n = row->find("名称")) n->setRect({0, 0, 370, 64});
        plat::Node& tap = ui::panel(*row, kChange[i], {0, 0, 672, 175}, kClear);
        auto op = change[i];
        tap.addButton().onClick([this, op] { (this->*op)(); });

        const int slot = i + 1;
        plat::Node& up = ui::button(
            *row, "技能升级", {700, 0, 200, 64}, "升级", [this, slot] { 技能升级(slot); },
            ui::palette::kButton, 32);
        持续按钮::绑定(up, [this, slot] { 技能升级(slot); });
        held.技能丹[size_t(i)] =
            &文字(*row, "技能丹", {380, 0, 300, 64}, {}, 28, ui::palette::kTextDim, Align::Right);
    }

    // The change dialog: a diamond draw, or the way to the choice book.
    plat::Node& dialog = ui::modal(root, "更换技能");
    更换技能 = &dialog;
    plat::Node& card = ui::panel(dialog, "面板", {110, 600, 860, 720});
    ui::panel(card, "标题栏", {0, 0, 860, 110}, ui::palette::kPanelLight);
    文字(card, "标题", {0, 10, 860, 90}, "更换技能", 50, ui::palette::kGold, Align::Center);
    文字(card, "说明", {40, 134, 780, 100}, "消耗钻石随机抽取一个新技能，技能栏等级保持不变", 30,
         ui::palette::kTextDim, Align::Center);
    文字(card, "消耗说明", {120, 250, 300, 80}, "消耗钻石:", 38, ui::palette::kTextDim, Align::Right);
    更换消耗的钻石 = &文字(card, "更换消耗的钻石", {436, 250, 300, 80}, {}, 50, kPrice);
    held.钻石 = &文字(card, "拥有钻石", {40, 340, 780, 56}, {}, 30, ui::palette::kText, Align::Center);
    ui::button(
        card, "queding", {40, 430, 370, 110}, "抽取技能", [this] { queding(); }, ui::palette::kButton, 40);
    ui::button(
        card, "选择自选技能", {450, 430, 370, 110}, "技能自选书", [this] { 选择自选技能(); },
        ui::palette::kButtonAlt, 40);
    // 取消 a finger's gap below the two choices even where the canvas gets no extra height.
    ui::button(
        card, "quxiao", {245, 596, 370, 100}, "取消", [this] { quxiao(); }, ui::palette::kDanger, 38);
    dialog.setActive(false);

    // The choice panel: browse the catalogue, from skill 1 up, and name the skill with a book.
    plat::Node& choice = ui::modal(root, "自选界面");
    自选界面 = &choice;
    plat::Node& box = ui::panel(choice, "面板", {60, 440, 960, 1040});
    ui::panel(box, "标题栏", {0, 0, 960, 110}, ui::palette::kPanelLight);
    文字(box, "标题", {0, 10, 960, 90}, "技能自选", 50, ui::palette::kGold, Align::Center);
    ui::button(
        box, "自选上一个技能", {40, 140, 140, 100}, "◀", [this] { 自选上一个技能(); },
        ui::palette::kButtonAlt, 44);
    当前自选技能 =
        &文字(box, "当前自选技能", {190, 140, 580, 100}, {}, 38, ui::palette::kGold, Align::Center);
    ui::button(
        box, "自选下一个技能", {780, 140, 140, 100}, "▶", [this] { 自选下一个技能(); },
        ui::palette::kButtonAlt, 44);
    plat::Node& about = ui::panel(box, "说明", {40, 270, 880, 450}, ui::palette::kPanelLight);
    自选技能描述 = &文字(about, "自选技能描述", {24, 20, 832, 410}, {}, 32);
    技能自选书数量 = &文字(box, "技能自选书", {40, 740, 880, 70}, {}, 36, ui::palette::kText, Align::Center);
    ui::button(
        box, "确定更换自选技能", {40, 870, 420, 120}, "确定更换", [this] { 确定更换自选技能(); },
        ui::palette::kButton, 40);
    ui::button(
        box, "取消更换自选技能", {500, 870, 420, 120}, "取消", [this] { 取消更换自选技能(); },
        ui::palette::kDanger, 40);
    choice.setActive(false);
}

// ---- Diamond draw ----------------------------------------------------------------------------------

void shengji::更换技能一() {
    技能提示("天赋技能不支持更换！", kDrawTip);
}

void shengji::更换技能二() {
    基础& r = *全局数据::数据;
    if (r.新手教程 == 5) r.新手教程 = 6;
    if (自选界面->activeSelf()) return;
    角色* h = 选中角色();
    if (!h) return;
    更换的技能编号 = 2;
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    更换消耗的钻石->setText("-" + 数字文本(技能更换价格(h->技能二更换次数)));
    IDLE_GCC_FALSE_WARNING_END
    更换技能->setActive(true);
}

void shengji::更换技能三() {
    if (自选界面->activeSelf()) return;
    角色* h = 选中角色();
    if (!h) return;
    更换的技能编号 = 3;
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    更换消耗的钻石->setText("-" + 数字文本(技能更换价格(h->技能三更换次数)));
    IDLE_GCC_FALSE_WARNING_END
    更换技能->setActive(true);
}

void shengji::queding() {
    基础& r = *全局数据::数据;
    if (r.新手教程 == 6) r.新手教程 = 7;
    if (角色* h = 选中角色()) {
        const int slot = 更换的技能编号;
        if (slot == 2 || slot == 3) 价格 = 技能更换价格(*技能栏更换次数(*h, slot));
        if (r.钻石 < 价格) {
            技能提示("技能更换失败！钻石不足！", kDrawTip);
        } else if (slot == 2 || slot == 3) {
            r.钻石 -= 价格;
            // Never skill 0; the skill it held, or one in another slot, may come up again.
            *技能栏技能(*h, slot) = engine().random().range(1, 目录大小());
            *技能栏更换次数(*h, slot) += 1;
        } else if (slot == 1) {
            技能提示("天赋技能不支持更换！", kDrawTip);
        } else {
            技能提示("技能更换失败！错误代码-" + std::to_string(slot), kDrawTip);
        }
    }
    更换的技能编号 = 0;
    更换技能->setActive(false);
}

void shengji::quxiao() {
    更换的技能编号 = 0;
    更换技能->setActive(false);
}

// ---- Slot levels -----------------------------------------------------------------------------------

void shengji::技能升级(int 技能ID) {
    角色* h = 选中角色();
    if (!h) return;
    switch (game::技能升级(*全局数据::数据, *h, 技能ID)) {
        case 技能升级结果::技能丹不足:
            技能提示("技能丹不足，升级失败！(技能丹可从历战副本获取)", kLevelTip);
            break;
        case 技能升级结果::已达上限:
            技能提示("升级失败，技能等级已达到开放上限！", kLevelTip);
            break;
        case 技能升级结果::成功:
            技能提示("技能升级成功！", kLevelTip);
            break;
        case 技能升级结果::无此技能栏:
            break;
    }
}

// ---- Choice book -----------------------------------------------------------------------------------

void shengji::选择自选技能() {
    自选技能编号 = 1;
    // The slot being changed stays chosen for the choice panel.
    更换技能->setActive(false);
    自选界面->setActive(true);
    自选技能UI刷新();
}

void shengji::自选技能UI刷新() {
    const auto& catalogue = 全局技能::技能;
    if (自选技能编号 > 0 && size_t(自选技能编号) < catalogue.size()) {
        const 技能类型& e = catalogue[size_t(自选技能编号)];
        当前自选技能->setText("当前自选技能:" + e.技能名称);
        自选技能描述->setText("技能描述:" + 替换技能等级(e.技能描述, "(1+技能等级*0.1)"));
    }
    技能自选书数量->setText("技能自选书:" + 数字文本(全局数据::数据->技能自选书));
}

void shengji::自选上一个技能() {
    const int last = 目录大小() - 1;
    自选技能编号 = 自选技能编号 <= 1 ? last : 自选技能编号 - 1;
    自选技能UI刷新();
}

void shengji::自选下一个技能() {
    const int last = 目录大小() - 1;
    自选技能编号 = 自选技能编号 >= last ? 1 : 自选技能编号 + 1;
    自选技能UI刷新();
}

void shengji::确定更换自选技能() {
    基础& r = *全局数据::数据;
    if (r.技能自选书 <= 0) {
        技能提示("技能自选书不足,更换失败.", kBookShortTip);
    } else if (角色* h = 选中角色(); h && (更换的技能编号 == 2 || 更换的技能编号 == 3)) {
        // The slot keeps its level and its draw count: only the skill changes.
        r.技能自选书 -= 1;
        *技能栏技能(*h, 更换的技能编号) = 自选技能编号;
        技能提示("技能更换成功!", kBookTip);
    }
    更换的技能编号 = 0;
    自选技能编号 = 0;
    自选界面->setActive(false);
}

void shengji::取消更换自选技能() {
    自选技能编号 = 0;
    更换的技能编号 = 0;
    自选界面->setActive(false);
}

}  // namespace game
