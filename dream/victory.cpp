/*
 * Builds and runs the page shown after a won dream fight and pays out what the win is worth.
 * 战斗成功载入 credits the soul power and a boss treasure, then cards are dealt one per update until 结算
 * ends the deal, opens the picks and levels the hero. A chosen card gives its skill to the run's
 * hero and uses up the page's shared pick count. 战斗成功退出事件 stays shut during the deal, then hands
 * control back to the fight, the map or the end of the run.
 */
#include "dream/victory.h"

#include <algorithm>

#include "dream/fight.h"
#include "dream/fuben.h"
#include "dream/map.h"
#include "dream/screen_util.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/random.h"
#include "state/record.h"
#include "state/savs.h"

namespace game {

namespace {

using namespace dream_ui;

// A step of 210 for cards 190 tall leaves a gap of 20.
constexpr float kCardSpacing = 210;
constexpr float kCardHeight = 190;
constexpr float kListTop = 560;  // the card list's view on the page
// From 560 the view reaches down to 1690, which leaves 230 of the 1920 units for the footer.
constexpr float kListHeight = 1130;

const char* 类型名称(int type) {
    switch (type) {
        case k每秒类:
            return "每秒";
        case k防御类:
            return "防御";
        case k攻击类:
            return "攻击";
        case k被动类:
            return "被动";
        default:
            return "";
    }
}

}  // namespace

// The thresholds are separate tests, so a high M also collects the lower tiers. With M = 65 every
// hero grows by 65, 潜力丹 rises by 10 + 20 + 30 = 60 and 中级潜力丹 by 10; below 30 only the growth is
// paid.
void 发放通关奖励(基础& r) {
    const int M = r.通关最大关卡数;
    for (角色& h : r.角色) h.成长值 += M;
    if (M >= 30) r.潜力丹 += 10;
    if (M >= 40) r.潜力丹 += 20;
    if (M >= 50) r.潜力丹 += 30;
    if (M >= 60) r.中级潜力丹 += 10;
    if (M >= 70) r.高级潜力丹 += 10;
    if (M >= 90) r.装备强化石 += 10;
    if (M >= 100) r.装备点化石 += 10;
    if (M >= 110) r.超级潜力丹 += 10;
    if (M >= 120) r.顶级潜力丹 += 10;
}

// Must run before 战斗成功载入, which uses the text and list references set here without checking them.
// The callbacks hold the component by reference, so their widgets have to stay under the same
// root.
ZhanDouChengGong& ZhanDouChengGong::创建(plat::Node& root, plat::Ref<plat::Scrollbar>& 滑动条) {
    root.setRect({0, 0, 1080, 1920});
    ui::panel(root, "背景", {0, 0, 1080, 1920}, {20, 24, 44, 255});
    ZhanDouChengGong& p = root.addComponent<ZhanDouChengGong>();

    // The card list first: the header and the footer draw over what scrolls out of its view.
    plat::Node& view = ui::box(root, "技能列表", {0, kListTop, 1080, kListHeight});
    p.列表内容_ = &ui::box(view, "内容", {0, 0, 1080, kListHeight});
    p.坐标标识 = &ui::box(*p.列表内容_, "坐标标识", {40, 10, 960, kCardHeight});
    p.列表高度_ = kListHeight;
    plat::Node& bar = ui::panel(root, "成功滑动条", {1040, kListTop, 28, kListHeight}, {60, 52, 104, 255});
    滑动条 = &bar.addScrollbar();
    滑动条->onChange([&p](float v) { p.滚动(v); });

    plat::Node& head = ui::panel(root, "结果", {0, 0, 1080, kListTop}, {20, 24, 44, 255});
    // The result line's soul number is written in a dark purple: it sits on a light plate.
    plat::Node& plate = ui::panel(head, "结果底板", {40, 30, 1000, 170}, {236, 226, 246, 255});
    p.战斗成功文本 =
        &文本(plate, "战斗成功文本", {20, 6, 960, 158}, "", 34, plat::Align::Center, {40, 28, 60, 255});
    p.战斗成功升级文本 =
        &文本(head, "战斗成功升级文本", {40, 210, 560, 250}, "", 30, plat::Align::Left, colour::kGreen);
    p.宝物名称 = &文本(head, "宝物名称", {610, 210, 430, 80}, "", 30, plat::Align::Left, colour::kGold);
    p.宝物说明 = &文本(head, "宝物说明", {610, 290, 430, 170}, "", 28, plat::Align::Left, colour::kDim);
    p.技能选择次数文本 =
        &文本(head, "技能选择次数文本", {40, 470, 1000, 60}, "", 36, plat::Align::Center, colour::kGold);

    plat::Node& foot = ui::panel(
        root, "底栏", {0, kListTop + kListHeight, 1080, 1920 - kListTop - kListHeight}, {20, 24, 44, 255});
    p.提示文本 = &文本(foot, "提示文本", {40, 8, 1000, 50}, "", 32, plat::Align::Center, colour::kRed);
    按钮(
        foot, "战斗成功退出事件", {290, 70, 500, 120}, "继续前进", [&p] { p.战斗成功退出事件(); },
        plat::ui::palette::kButton, 40);
    return p;
}

void ZhanDouChengGong::awake() {
    instance = this;
}

void ZhanDouChengGong::onDestroy() {
    // Clears the pointer only if it is still this page's, so destroying an old page does not
    // unregister a newer one.
    if (instance == this) instance = nullptr;
}

void ZhanDouChengGong::滚动(float value) {
    if (!列表内容_) return;
    // Value 1 shows the top and 0 the bottom. Seven cards make the content 1490 tall, 360 more
    // than the view, so a value of 0.5 moves it up by 180; a list that fits never moves.
    const float overflow = std::max(0.0f, 列表内容_->rect().h - 列表高度_);
    列表内容_->setPosition(0, -(1 - value) * overflow);
}

void ZhanDouChengGong::战斗成功载入(const std::string& 敌人名字, const 副本角色& 传入角色) {
    FuBen* run = FuBen::instance;
    plat::Random& random = engine().random();
    角色 = 传入角色;
    敌人的名字 = 敌人名字;
    宝物名称->setText("");
    宝物说明->setText("");
    // Nothing of the last win shows while this one's cards are dealt.
    提示文本->setText("");
    战斗成功文本->setText("");
    战斗成功升级文本->setText("");
    技能选择次数文本->setText("");
    // Zero picks keep the cards locked while they are dealt, because 选择技能 refuses at zero; 结算 sets
    // the real count.
    技能的选择次数 = 0;
    for (plat::Node* n : 预制体数组) n->destroy();
    预制体数组.clear();

    // The upper bound is exclusive, so R runs from 30 to 49.
    const int R = random.range(30, 50);
    const double bonus = 角色.魂力获取加成百分百 + 1;
    // An enemy name that matches none of the three kinds leaves S at 0.
    double S = 0;
    if (敌人名字 == "喽啰") {
        S = bonus * R;
    } else if (敌人名字 == "精英") {
        S = bonus * R * 2;
    } else if (敌人名字 == "BOSS") {
        S = bonus * R * 5;
        // A treasure the hero does not own yet; none once every one is owned.
        if (run) {
            const int position = 抽取未拥有宝物(random, run->角色);
            if (const 梦境副本宝物类型* row = 梦境宝物行(position)) {
                run->角色.宝物->push_back(position);
                宝物名称->setText("击败首领额外获得宝物:" + row->宝物名称);
                宝物说明->setText("宝物说明:" + row->宝物描述);
                触发一次宝物();
            }
        }
    }
    // The page keeps the exact amount for its text while the hero receives a whole number. A bonus
    // of 0.5 with R = 31 gives S = 46.5 for a common enemy: the text says 46.5 and the hero gets
    // 46, as halves round to even.
    获得魂力 = S;
    if (run) run->角色.魂力 += plat::roundHalfEven(S);

    // Sized for the full deal up front, so the scroll range does not change as cards arrive. Five
    // cards need 1070 and keep the view's 1130; six need 1280 and can scroll.
    列表内容_->setRect(
        {0, 0, 1080, std::max(列表高度_, kCardSpacing * float(角色.战斗结算生成技能数量) + 20)});
    滚动(1);
    // Index 0 starts the deal. The first card comes at once and the others from update; with no
    // cards to deal, the win is settled here.
    待发牌_ = 0;
    if (角色.战斗结算生成技能数量 > 0)
        发一张牌();
    else
        结算();
}

void ZhanDouChengGong::update(float) {
    // A negative index means no deal is running, so 结算 happens once per win and not on every
    // frame.
    if (待发牌_ < 0) return;
    if (待发牌_ < 角色.战斗结算生成技能数量)
        发一张牌();
    else
        结算();
}

void ZhanDouChengGong::发一张牌() {
    const int i = 待发牌_++;
    plat::Random& random = engine().random();
    // Type and row are drawn afresh for every card, so one deal can offer the same skill twice.
    const int type = random.range(1, 5);
    const int row = random.range(0, int(梦境技能目录(type)->size()));
    // Offsets count from the anchor at 10: card 0 lies at 10, card 2 at 430.
    const float y = 坐标标识->rect().y + kCardSpacing * 屏幕缩放::高度缩放 * float(i);
    plat::Node& card =
        ui::panel(*列表内容_, "ZhandouJiNeng" + std::to_string(i), {40, y, 960, kCardHeight}, colour::kCard);
    ZhandouJiNeng& c = card.addComponent<ZhandouJiNeng>();
    // Type and row must be set before the card's start() runs, since it looks up the name and
    // description with them.
    c.技能类型 = type;
    c.技能下标 = row;
    文本(card, "技能类型", {20, 14, 120, 44}, 类型名称(type), 28, plat::Align::Center, colour::kVioletText);
    c.技能名文本 = &文本(card, "技能名文本", {150, 10, 500, 50}, "", 36, plat::Align::Left, colour::kGold);
    c.技能说明文本 =
        &文本(card, "技能说明文本", {20, 66, 700, 116}, "", 28, plat::Align::Left, colour::kText);
    plat::Node& b = 按钮(card, "选择技能", {740, 50, 200, 90}, "选择", [&c] { c.选择技能(); });
    c.选择按钮 = b.button();
    预制体数组.push_back(&card);
}

void ZhanDouChengGong::结算() {
    // From here 发牌完成 is true, which lets the exit button work.
    待发牌_ = -1;
    FuBen* run = FuBen::instance;
    技能的选择次数 = 角色.战斗结算技能选择次数;
    技能选择次数文本->setText("可选择次数" + std::to_string(技能的选择次数));
    if (run) run->英雄升级(战斗成功升级文本);
    const std::string soul = 普通(获得魂力);
    if (敌人的名字 != "BOSS") {
        战斗成功文本->setText("战斗胜利！\n等级提升一级\n获得魂力:<color=#401c44>" + soul + "</color>");
        return;
    }
    战斗成功文本->setText("成功战胜BOSS等级提升一级\n获得魂力:<color=#401c44>" + soul + "</color>");
    // Only a boss beaten on big stage 6 or later goes on to the clear rewards; an earlier boss
    // ends here with the plain win text.
    if (!run || run->大关卡数 < 6) return;
    基础& r = *全局数据::数据;
    r.梦境副本进入次数 -= 1;
    r.梦境副本是否通关 = true;
    发放通关奖励(r);
    // Saved after the entry count, the clear flag and the rewards have changed, so that the save
    // holds all three.
    存档();
    战斗成功文本->setText("恭喜你已经通关梦境副本！通关奖励已经发放！");
}

void ZhanDouChengGong::触发一次宝物() {
    if (FuBen* run = FuBen::instance) 应用一次宝物(run->角色, *角色.宝物, 500, true);
}

bool ZhanDouChengGong::存档() {
    std::string error;
    if (写入存档(engine().storage(), *全局数据::数据, &error)) return true;
    plat::log().error("writing the save after the dream clear failed: {}", error);
    return false;
}

void ZhanDouChengGong::战斗成功退出事件() {
    FuBen* run = FuBen::instance;
    if (!发牌完成()) return;  // the cards are still being dealt
    // Unused picks keep the player on the page, except on big stage 6, where they may be left
    // behind.
    if (技能的选择次数 > 0 && (!run || run->大关卡数 != 6)) {
        提示文本->setText("尚有技能未选择，无法退出！");
        return;
    }
    提示文本->setText("");
    for (plat::Node* n : 预制体数组) n->destroy();
    预制体数组.clear();
    // The one way out of a won fight: the fight's own clean-up, then the run goes on from here.
    if (ZhanDou::instance) ZhanDou::instance->战斗成功退出事件();
    if (run) {
        run->事件触发中 = false;
        if (run->地图) run->地图->setActive(true);
    }
    // The page is the fight's 战斗成功页面, which the fight's clean-up hid; alone, it hides itself.
    if (!ZhanDou::instance || !ZhanDou::instance->战斗成功页面) node().setActive(false);
    // After a boss the run either ends or moves to the next big stage with a newly built map.
    // After other wins the same map stays and is scrolled to the hero's place.
    if (FuBen* r = FuBen::instance; r && 敌人的名字 == "BOSS") {
        if (r->大关卡数 >= 6) {
            r->退出事件();
            return;
        }
        r->大关卡数 += 1;
        r->小关卡数 = 0;
        if (Yuan* map = r->地图组件()) map->初始化();
    } else if (run) {
        if (Yuan* map = run->地图组件()) map->滚动到当前();
    }
}

// ---- cards --------------------------------------------------------------------------------------------

void ZhandouJiNeng::载入技能预制体() {
    const 梦境副本技能类型* row = 梦境技能(技能类型, 技能下标);
    // Without a catalogue row the card keeps its blank texts.
    if (!row) return;
    if (技能名文本) 技能名文本->setText(row->技能名称);
    if (技能说明文本) 技能说明文本->setText(row->技能描述);
}

void ZhandouJiNeng::选择技能() {
    ZhanDouChengGong* page = ZhanDouChengGong::instance;
    // 是否选择 stops a second press on the same card from spending another pick.
    if (!page || 是否选择 || page->技能的选择次数 <= 0) return;
    // The skill goes to the run's hero rather than the page's copy, so it lasts beyond this fight.
    const 梦境副本技能类型* row = 梦境技能(技能类型, 技能下标);
    if (row && FuBen::instance)
        if (技能字典* dict = FuBen::instance->角色.技能表(技能类型)) dict->加一(row->技能编号);
    page->技能的选择次数 -= 1;
    page->技能选择次数文本->setText("可选择次数" + std::to_string(page->技能的选择次数));
    是否选择 = true;
    if (选择按钮) 选择按钮->setInteractable(false);
    // Falls back to the card itself if the button is not found, so that find's empty result is not
    // dereferenced.
    if (plat::Text* t = plat::ui::caption(node().find("选择技能") ? *node().find("选择技能") : node()))
        t->setText("已选择");
}

}  // namespace game
