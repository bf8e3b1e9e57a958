/*
 * Runs the dismissal of a hero from the tap on a card to the refund and the undo offer, and the
 * renaming of the selected hero. A card's tap reaches 请求出售 through a static hook, which opens the
 * one dialog instance; confirming pays the refund, closes the dialog and offers the undo. Both
 * dialogs keep a 角色引用 from the moment they open and look the index up again on confirming, because
 * the roster may have moved meanwhile. The dismissal dialog is hidden and reused, while the rename
 * dialog is destroyed when it closes.
 */
#include "roster/chushouyongbing.h"

#include <string>

#include "battle/number_format.h"
#include "battle/roster_row.h"
#include "platform/gcc_warnings.h"
#include "platform/number_text.h"
#include "platform/utf8.h"
#include "roster/recruit.h"
#include "roster/screen_parts.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;
using roster_ui::提示;
using roster_ui::文字;

constexpr float kLockTipSeconds = 2;
constexpr float kFailTipSeconds = 3;
constexpr float kDoneTipSeconds = 1;
constexpr float kRenameTipSeconds = 3;
constexpr const char* k角色已锁定 = "角色已锁定，无法遣散！请解锁后遣散。";
constexpr const char* k出售失败 = "出售失败，出错代码";
constexpr const char* k出售成功 = "出售成功";
constexpr const char* k名字不可用 = "请勿输入过长或者空白的角色名";
constexpr const char* k改名成功 = "角色名称修改成功！";

// The meat refund as the dialog shows it: the 1 of a small growth as an integer, else the rounded value
// in general form (the same digits either way).
std::string 兽肉退款文本(const game::角色& h) {
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    return "+" + 常规数字文本(兽肉退款(h));
    IDLE_GCC_FALSE_WARNING_END
}

}  // namespace

chushouyongbing& chushouyongbing::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, "chushouyongbing");
    chushouyongbing& d = root.addComponent<chushouyongbing>();
    plat::Node& card = roster_ui::对话框(root, {110, 540, 860, 820}, "遣散英雄");
    // Texts created empty here are filled by 出售 at each opening.
    d.角色名 = &文字(card, "角色名", {40, 130, 780, 80}, {}, 44, ui::palette::kGold, Align::Center);

    plat::Node& refund = ui::panel(card, "返还", {40, 224, 780, 290}, ui::palette::kPanelLight);
    文字(refund, "兽肉返还标签", {30, 16, 340, 80}, "返还兽肉", 36, ui::palette::kTextDim);
    d.技能秘典 = &文字(refund, "技能秘典", {380, 16, 370, 80}, {}, 40, ui::palette::kGold);
    文字(refund, "技能丹返还标签", {30, 106, 340, 80}, "返还技能丹", 36, ui::palette::kTextDim);
    d.获得的技能丹文本 = &文字(refund, "获得的技能丹文本", {380, 106, 370, 80}, {}, 40, ui::palette::kGold);
    文字(refund, "兽肉标签", {30, 196, 340, 80}, "当前兽肉", 36, ui::palette::kTextDim);
    d.兽肉 = &文字(refund, "兽肉", {380, 196, 370, 80}, {}, 40);

    文字(card, "说明", {40, 530, 780, 70}, "遣散后英雄将永久离开队伍", 30, ui::palette::kTextDim,
         Align::Center);
    ui::button(
        card, "确定出售", {40, 650, 370, 120}, "确定遣散", [&d] { d.quedingchushou(); }, ui::palette::kDanger,
        40);
    ui::button(
        card, "取消出售", {450, 650, 370, 120}, "取消", [&d] { d.quxiaochushou(); }, ui::palette::kButtonAlt,
        40);
    root.setActive(false);
    return d;
}

void chushouyongbing::awake() {
    instance = this;
}

void chushouyongbing::onDestroy() {
    // Clears the pointer only if it is still this dialog's, so a newer instance that has
    // registered itself is kept.
    if (instance == this) instance = nullptr;
}

void 角色总览绑定::awake() {
    // The hook is a static function that reads `instance` at the tap, so it can be set before the
    // dialog exists; without a dialog the request does nothing.
    juese0::出售点击 = &chushouyongbing::请求出售;
    juese0::上下阵点击 = [](int j) { game::上下阵(j); };
}

void 角色总览绑定::start() {
    // The overview and its rows are built by the battle screen; by now the whole scene stands.
    plat::Node* overview = engine().root().findDeep("角色列表");
    if (!overview) return;
    // Reuses the overview's display group when it has one, so settings already on it are kept.
    // Without a dialog no group is added.
    if (chushouyongbing::instance)
        chushouyongbing::instance->角色总览 =
            overview->displayGroup() ? overview->displayGroup() : &overview->addDisplayGroup();
    for (auto& row : overview->children())
        if (juese0* card = row->getComponent<juese0>(); card && card->当前角色 == 0) {
            // Index 0 is the main hero, whom 请求出售 and 上下阵 refuse too; this shows the refusal on
            // the buttons. A card may lack either button.
            if (card->出售) card->出售->setInteractable(false);
            if (card->上下阵按钮) card->上下阵按钮->setInteractable(false);
        }
}

// The hooks are static and outlive this component, so they are emptied with it.
void 角色总览绑定::onDestroy() {
    juese0::出售点击 = nullptr;
    juese0::上下阵点击 = nullptr;
}

void chushouyongbing::update(float) {
    // Text::setText ignores an equal string, so repeated calls mark the node only when the shown
    // digits change.
    兽肉->setText(常规数字文本(全局数据::数据->兽肉));
}

void chushouyongbing::请求出售(int 当前角色) {
    const 基础& r = *全局数据::数据;
    // The sign is tested before the cast, as a negative index would turn into a huge size_t.
    if (当前角色 <= 0 || size_t(当前角色) >= r.角色.size()) return;
    if (r.角色[size_t(当前角色)].是否锁定) {
        提示(k角色已锁定, kLockTipSeconds);
        return;
    }
    if (instance) instance->出售(当前角色);
}

void chushouyongbing::出售(int i) {
    const 基础& r = *全局数据::数据;
    if (i < 0 || size_t(i) >= r.角色.size()) return;
    const game::角色& h = r.角色[size_t(i)];
    // Input to the overview stays off while the dialog is open; 空闲 turns it on again. The
    // reference is empty if the overview was not found at the start.
    if (角色总览) 角色总览->setInteractable(false);
    roster_ui::置顶(node());
    node().setActive(true);
    角色 = i;
    // The index only tells an open dialog from an idle one; the reference is what confirming acts
    // on.
    引用 = 引用角色(i);
    角色名->setText(h.名字.value_or(""));
    // Only a preview: confirming works the refund out again from the record as it is then.
    技能秘典->setText(兽肉退款文本(h));
    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
    获得的技能丹文本->setText("+" + 数字文本(技能丹退款(h, r.通关最大关卡数)));
    IDLE_GCC_FALSE_WARNING_END
    兽肉->setText(常规数字文本(r.兽肉));
}

void chushouyongbing::quedingchushou() {
    // An idle dialog holds -1, so a confirmation without a hero ends here with that number in the
    // tip and nothing to close.
    if (角色 < 0) {
        提示(k出售失败 + std::to_string(角色), kFailTipSeconds);
        return;
    }
    基础& r = *全局数据::数据;
    // The dialog acts on the hero it opened for, wherever the roster moved it; one that left the roster
    // (or a main hero that somehow reached the dialog) is refused.
    const int i = 引用下标(引用);
    if (i <= 0) {
        提示(k出售失败 + std::to_string(-1), kFailTipSeconds);
        空闲();
        return;
    }
    const game::角色& h = r.角色[size_t(i)];
    // 出售 does not test the lock, and the hero may have been locked since the card was tapped, so
    // it is tested again before anything is paid.
    if (h.是否锁定) {
        提示(k角色已锁定, kLockTipSeconds);
        空闲();
        return;
    }
    // `h` refers into the roster and must not be used after this call, which erases the entry.
    遣散 done = 遣散角色(r, i, true);
    提示(k出售成功, kDoneTipSeconds);
    空闲();
    提供遣散撤销(std::move(done));
}

void chushouyongbing::quxiaochushou() {
    空闲();
}

// Every way out of an open dialog ends here. Resetting the index and the reference makes a late
// confirmation fail instead of acting on the previous hero.
void chushouyongbing::空闲() {
    if (角色总览) 角色总览->setInteractable(true);
    角色 = -1;
    引用 = {};
    node().setActive(false);
}

改名& 改名::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, k模板);
    改名& d = root.addComponent<改名>();
    // The selection is read once, so a later change of it does not redirect this dialog. An index
    // outside the roster gives an empty reference, and confirming then renames nobody.
    d.角色下标 = 选中的角色::数组下标;
    d.引用 = 引用角色(d.角色下标);
    plat::Node& card = roster_ui::对话框(root, {110, 620, 860, 660}, "修改角色名");
    plat::Node& field = ui::panel(card, "角色名文本", {60, 160, 740, 120}, ui::palette::kPanelLight);
    d.角色名文本 = &field.addInputField();
    d.角色名文本->setPlaceholder("请输入新的角色名");
    const 基础& r = *全局数据::数据;
    if (d.角色下标 >= 0 && size_t(d.角色下标) < r.角色.size())
        d.角色名文本->setTextWithoutNotify(r.角色[size_t(d.角色下标)].名字.value_or(""));
    文字(card, "说明", {60, 300, 740, 70}, "角色名最多4个字，不能为空", 30, ui::palette::kTextDim,
         Align::Center);
    ui::button(
        card, "确定改名", {40, 470, 370, 120}, "确定", [&d] { d.确定改名(); }, ui::palette::kButton, 40);
    ui::button(
        card, "取消改名", {450, 470, 370, 120}, "取消", [&d] { d.取消改名(); }, ui::palette::kButtonAlt, 40);
    return d;
}

void 改名::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板,
                            [](plat::Node& parent) -> plat::Node& { return 改名::创建(parent).node(); });
}

// Validity comes first, as the count means something only for well-formed UTF-8. "张三" is 6 bytes
// but 2 units; a character beyond U+FFFF takes 2 units, so two of them already fill the limit of
// 4.
bool 改名::可用名字(const std::string& text) {
    if (!plat::utf8::valid(text)) return false;
    const size_t units = plat::utf8::utf16Units(text);
    return units > 0 && units <= size_t(k最长);
}

void 改名::确定改名() {
    const std::string text = 角色名文本 ? 角色名文本->text() : std::string();
    // A refused name leaves the dialog open for another try.
    if (!可用名字(text)) {
        提示(k名字不可用, kRenameTipSeconds);
        return;
    }
    // Nothing to rename once the hero has left the roster.
    const int i = 引用下标(引用);
    // Index 0 is accepted here, unlike in the dismissal: the main hero can be renamed.
    if (i >= 0) {
        全局数据::数据->角色[size_t(i)].名字 = text;
        提示(k改名成功, kRenameTipSeconds);
    }
    node().destroy();
}

void 改名::取消改名() {
    node().destroy();
}

}  // namespace game
