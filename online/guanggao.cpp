/*
 * Pays goods for watched videos and sells goods for diamonds, all on the shared record 全局数据::数据. A
 * video starts with 播放广告, which notes the kind and opens the dialog; 确定观看 passes the kind to the
 * ad service, whose callback reaches 广告奖励获取 to check the claim and pay. The shop redraws itself
 * from the record in 刷新 at each fixed step, and 钻石购买 works out its rising prices again from the
 * same counters. Heroes and chests are bought through yongbing and zhuangbei, whose screens are
 * shown for the length of the call.
 */
#include "online/guanggao.h"

#include <cmath>

#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "dream/dream.h"
#include "equipment/zhuangbei.h"
#include "online/gifts.h"
#include "online/screen_style.h"
#include "online/time_rules.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/number_text.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "roster/yongbing.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;

// Returns void, so a shop case can show its message and leave in one return statement. Without a
// TXTwenben the text is dropped.
void 提示(const std::string& text, float seconds) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(text, seconds);
}

// Shows a hidden screen for the length of a call, as the shop's purchases through other screens want.
template <class Fn>
auto 临时显示(plat::Node* screen, Fn&& fn) {
    // A null screen is allowed, and fn then just runs. The earlier state is remembered so that a
    // screen already open stays open afterwards.
    const bool was = screen && screen->activeSelf();
    if (screen) screen->setActive(true);
    auto result = fn();
    if (screen) screen->setActive(was);
    return result;
}

plat::Node* 装备界面() {
    if (!zhuangbei::instance) return nullptr;
    for (plat::Node* n = &zhuangbei::instance->node(); n; n = n->parent())
        if (n->name() == "zhuangbei") return n;
    return nullptr;
}

// The shop's rows: what each item is, before its price.
struct 商品 {
    const char* 名称;
    const char* 说明;
};
// Row i is sold by case i + 1 of 钻石购买 and priced by slot i of the arrays in 创建, so these orders
// must change together.
constexpr 商品 k商品[7] = {
    {"两小时收益", "立即获得两小时的金币与混沌之气"},
    {"招募英雄", "以钻石招募一名英雄"},
    {"钻石宝箱", "开启一个钻石宝箱"},
    {"技能自选书", "每日限购一本"},
    {"精魄", "精魄+1"},
    {"技能丹", "技能丹+1"},
    {"技能等级上限", "所有角色技能上限+1（通关100层）"},
};

}  // namespace

// With 钻石广告累计观看次数 at 7 and a best stage of 120 this gives (7 + 12) * 2 + 20 = 58.
int 钻石广告奖励(const 基础& r) {
    return (r.钻石广告累计观看次数 + r.通关最大关卡数 / 10) * 2 + 20;
}

bool 钻石广告可看(const 基础& r) {
    return !(r.广告冷却时间 > 0) && r.钻石广告观看次数 <= 9;
}

void 两小时收益(基础& r) {
    const double a = 全局属性加成::攻击力, p = 全局属性加成::伤害加成, q = 全局属性加成::攻击伤害加成,
                 s = 全局属性加成::攻击速度加成;
    for (const 角色& H : r.角色) {
        double v = H.攻击力 + a;
        v = v + v * q;
        v = v + p * v;
        v = v - v * r.伤害减免;
        v = v - r.BOSS减伤 * v;
        const double h = plat::roundHalfEven(v);
        double t = H.攻击速度 - (s / 100) * H.攻击速度 * 0.5;
        // Keeps zero and negative intervals out of the division below and caps a hero at 72000
        // hits.
        if (t < 0.1) t = 0.1;
        const double n = std::trunc(7200.0 / t);
        r.金币 += h * n * 1000;
    }
    static constexpr double ticks[6] = {2400, 1800, 1028, 900, 654, 600};
    const int levels[6] = {r.凡品聚灵阵等级, r.灵品聚灵阵等级, r.圣品聚灵阵等级,
                           r.仙品聚灵阵等级, r.神品聚灵阵等级, r.混沌聚灵阵等级};
    double* pools[6] = {&r.凡品混沌之气, &r.灵品混沌之气, &r.圣品混沌之气,
                        &r.仙品混沌之气, &r.神品混沌之气, &r.混沌之气};
    // The three arrays pair up by k. Level 3 at k = 0 with a bonus of 0.5 adds 1.5 * 3 * 2400 =
    // 10800; level 0 adds nothing.
    for (int k = 0; k < 6; ++k) *pools[k] += (1 + 全局属性加成::灵气获得加成) * levels[k] * ticks[k];
}

// ---- the ad player -----------------------------------------------------------------------------------

广告播放器& 广告播放器::创建(plat::Node& 背景) {
    plat::Node& root = ui::box(背景, "广告播放器", {0, 0, 0, 0});
    广告播放器& p = root.addComponent<广告播放器>();
    plat::Node& shade = ui::modal(root, "广告确定界面");
    shade.setActive(false);
    p.广告确定界面 = &shade;
    plat::Node& card = ui::panel(shade, "对话框", {140, 700, 800, 520}, k卡片色);
    ui::label(card, "标题", {0, 30, 800, 80}, "观看视频", 48, ui::palette::kGold);
    ui::label(card, "说明", {40, 130, 720, 160}, "观看一段完整的视频即可获得奖励，\n中途关闭将无法获得奖励。",
              32, ui::palette::kText);
    ui::button(
        card, "确定观看", {60, 340, 320, 120}, "观看", [&p] { p.确定观看(); }, ui::palette::kButton, 40);
    ui::button(
        card, "关闭按钮", {420, 340, 320, 120}, "取消", [&p] { p.关闭按钮(); }, ui::palette::kDanger, 40);
    return p;
}

void 广告播放器::awake() {
    instance = this;
}

// Makes video callbacks still pending give up. The instance is cleared only while it is still this
// object, since a newer player may have replaced it.
void 广告播放器::onDestroy() {
    *存活_ = false;
    if (instance == this) instance = nullptr;
}

void 广告播放器::播放广告(int ID) {
    广告ID = ID;
    // 关闭按钮 parks the dialog at x = 7000, so the position has to be reset along with the active
    // flag.
    广告确定界面->setPosition(0, 0);
    广告确定界面->setActive(true);
    // Over whatever page asked for it.
    plat::Node& n = node();
    if (n.parent()) n.setSiblingIndex(int(n.parent()->children().size()) - 1);
}

void 广告播放器::确定观看() {
    auto ads = engine().services().ads;
    if (ads && 广告ID != 0) {
        // The video can outlast this component, so the callback holds a weak handle and tests it
        // before touching a member through this. An expired handle means the object is gone, a
        // false value that onDestroy has run.
        std::weak_ptr<bool> alive = 存活_;
        const int kind = 广告ID;
        ads->show(std::to_string(kind), [this, alive, kind](bool valid) {
            if (alive.expired() || !*alive.lock()) return;
            if (!valid) {
                // Kept waiting: the next reward or the next dialog decides.
                plat::log().info("ad {} ended without a valid reward", kind);
                return;
            }
            // The goods of the video confirmed, whatever dialog was opened while it played.
            广告奖励获取(kind);
        });
    }
    // The dialog closes at once, without waiting for the video; 广告ID stays set until a grant
    // clears it or the next 播放广告 replaces it.
    关闭按钮();
}

void 广告播放器::关闭按钮() {
    广告确定界面->setPosition(7000, 0);
    广告确定界面->setActive(false);
}

void 广告播放器::广告奖励获取() {
    广告奖励获取(广告ID);
}

void 广告播放器::广告奖励获取(int kind) {
    基础& r = *全局数据::数据;
    // Cleared before the checks, so a refused grant uses up the kind too. If a dialog for kind 3
    // was opened during the video of kind 1, 广告ID is 3 and stays.
    if (广告ID == kind) 广告ID = 0;
    if (kind == k钻石广告) {
        // The limit and the cooldown hold at the grant too, not only at the button.
        if (!钻石广告可看(r)) {
            plat::log().info("diamond ad reward refused: limit or cooldown");
            return;
        }
        // Worked out before the counters rise, because 钻石广告累计观看次数 is part of the formula; taken
        // afterwards it would be 2 higher than the panel showed.
        const int d = 钻石广告奖励(r);
        r.钻石 += d;
        r.钻石广告观看次数 += 1;
        r.角色技能等级上限 += 2;
        r.技能丹 += 10;
        r.高级潜力丹 += 2;
        r.轮回所需关卡 -= 2;
        r.钻石广告累计观看次数 += 1;
        r.广告冷却时间 = engine().random().range(30, 61);
        提示("视频播放成功，获得:" + 数字文本(d) + "钻石", 3);
    } else if (int pack = 广告礼包(kind)) {
        礼包* claim = r.游戏礼包.find(k礼包[size_t(pack - 1)].名称);
        if (!claim || claim->广告领取) {
            plat::log().info("gift pack {} ad reward refused: no pack or already claimed", pack);
            return;
        }
        claim->广告领取 = true;
        礼包奖励(r, pack);
        提示(k礼包[size_t(pack - 1)].提示, pack == 1 ? 3 : 1);
    } else if (kind == k自动点击广告) {
        engine().settings().set(k自动点击, 1);
        提示("自动点击已开启！", 2);
    } else if (kind == k梦境通关广告) {
        梦境通关广告奖励(engine());
    }
}

// ---- the diamond-ad panel and the shop ------------------------------------------------------------------

广告& 广告::创建(plat::Node& 背景) {
    plat::Node& root = ui::modal(背景, "广告");
    root.setActive(false);
    广告& p = root.addComponent<广告>();
    plat::Node& card = ui::panel(root, "卡片", {30, 30, 1020, 1760}, k卡片色);
    ui::panel(card, "标题底", {0, 0, 1020, 110}, ui::palette::kPanelLight);
    ui::label(card, "标题", {220, 15, 580, 80}, "钻石商城", 52, ui::palette::kGold);
    // In the title line, so that the rows below can take the rest of the card down to the tab bar,
    // which stays above the shop when its tab opened it.
    ui::button(
        card, "关闭按钮", {800, 15, 200, 80}, "关闭", [&p] { p.关闭按钮(); }, ui::palette::kDanger, 40);
    p.钻石文本 = ui::label(card, "钻石文本", {30, 120, 960, 60}, "", 36, ui::palette::kGold).text();
    plat::Node& ad = ui::panel(card, "广告区", {30, 190, 960, 460}, ui::palette::kPanelLight);
    p.广告描述 = ui::label(ad, "广告描述", {20, 10, 920, 310}, "", 30, ui::palette::kText).text();
    plat::Node& watch = ui::button(
        ad, "播放广告", {230, 326, 500, 124}, "", [&p] { p.播放钻石广告(); }, ui::palette::kButton, 34);
    p.观看按钮 = watch.button();
    p.观看按钮文本 = ui::caption(watch);
    ui::label(card, "商店标题", {30, 656, 960, 56}, "钻石商店", 40, ui::palette::kGold);
    // Rows a fingertip tall and a finger's gap apart on a 9:16 phone too (about 127 and 23 units), the
    // last a finger's gap above the tab bar.
    constexpr float kRowY = 714, kRowStep = 150, kRowH = 126;
    for (int i = 0; i < 7; ++i) {
        const 商品& g = k商品[i];
        plat::Node& row =
            ui::panel(card, "商品" + std::to_string(i + 1), {30, kRowY + kRowStep * float(i), 960, kRowH},
                      i % 2 ? ui::palette::kPanel : ui::palette::kPanelLight);
        ui::label(row, "名称", {20, 8, 440, 52}, g.名称, 36, ui::palette::kText, plat::Align::Left);
        // The price stands on the name's line, so the line below is the description's up to the button.
        ui::label(row, "说明", {20, 66, 690, 52}, g.说明, 28, ui::palette::kTextDim, plat::Align::Left);
        // The null slots are prices that grow with each purchase and are filled in by 刷新. The
        // fixed ones are only text and must match what 钻石购买 takes.
        static constexpr const char* kFixed[7] = {nullptr, nullptr, nullptr, "100", "2", "5", "50"};
        static constexpr const char* kPriceNode[3] = {"离线需要的钻石文本", "英雄需要的钻石文本",
                                                      "装备需要的钻石文本"};
        plat::Text* price = ui::label(row, i < 3 ? kPriceNode[i] : "价格", {470, 8, 150, 52},
                                      kFixed[i] ? kFixed[i] : "", 40, ui::palette::kGold, plat::Align::Right)
                                .text();
        ui::label(row, "钻石", {626, 8, 80, 52}, "钻石", 30, ui::palette::kTextDim, plat::Align::Left);
        if (i == 0) p.离线需要的钻石文本 = price;
        if (i == 1) p.英雄需要的钻石文本 = price;
        if (i == 2) p.装备需要的钻石文本 = price;
        const int id = i + 1;
        ui::button(
            row, "钻石购买" + std::to_string(id), {730, 0, 210, kRowH}, "购买", [&p, id] { p.钻石购买(id); },
            ui::palette::kButtonAlt, 36);
    }
    return p;
}

void 广告::awake() {
    instance = this;
}

void 广告::onDestroy() {
    if (instance == this) instance = nullptr;
}

void 广告::显示按钮(int id) {
    plat::Node& n = node();
    n.setActive(true);
    if (n.parent()) n.setSiblingIndex(int(n.parent()->children().size()) - 1);
    广告类型 = id;
    刷新();
}

void 广告::关闭按钮() {
    node().setActive(false);
    广告类型 = 0;
}

void 广告::确定观看() {
    // Has to come before 关闭按钮, which sets 广告类型 back to 0.
    if (广告类型 > 0) 观看广告();
    关闭按钮();
}

// Pays 1 diamond at a count of 0 and 5 at a count of 4, then sets a fixed cooldown of 60.
// 钻石广告累计观看次数 is not raised, so the reward from 钻石广告奖励 does not grow.
void 广告::观看广告() {
    if (广告类型 != k钻石广告) return;
    基础& r = *全局数据::数据;
    if (!钻石广告可看(r)) return;
    r.钻石 += r.钻石广告观看次数 + 1;
    r.钻石广告观看次数 += 1;
    r.广告冷却时间 = 60;
}

void 广告::播放钻石广告() {
    if (!钻石广告可看(*全局数据::数据)) return;
    if (广告播放器::instance) 广告播放器::instance->播放广告(k钻石广告);
}

void 广告::fixedUpdate() {
    刷新();
}

void 广告::刷新() {
    const 基础& r = *全局数据::数据;
    // The cooldown is tested first, so after the tenth view the button counts down before it shows
    // the limit.
    if (r.广告冷却时间 > 0) {
        观看按钮->setInteractable(false);
        观看按钮文本->setText(plat::formatFixed(r.广告冷却时间, 0));
    } else if (r.钻石广告观看次数 > 9) {
        观看按钮->setInteractable(false);
        观看按钮文本->setText("广告观看已达到上限！");
    } else {
        观看按钮->setInteractable(true);
        观看按钮文本->setText("支持作者\n" + std::to_string(r.钻石广告观看次数) + "/10");
    }
    广告描述->setText("观看一段广告视频可以获得<color=#00D0F8FF>" + 数字文本(钻石广告奖励(r)) +
                      "钻石</color>\n当前可观看<color=#00FF01FF>" + std::to_string(10 - r.钻石广告观看次数) +
                      "次</color>(当日每次观看获得钻石+1)\n所有角色技能上限+2,技能丹+10,高级潜力丹+2\n"
                      "轮回所需要的关卡-2\n谢谢大家的支持！(广告次数每日刷新次数)\n"
                      "最大通关数每提高10层，广告可获得的钻石+1");
    // The same count + 1 as in 钻石购买: after 4 purchases the price reads 5. Change both together, or
    // the price shown differs from the one taken.
    离线需要的钻石文本->setText(数字文本(r.离线奖励广告观看次数 + 1));
    英雄需要的钻石文本->setText(数字文本(r.英雄广告观看次数 + 1));
    装备需要的钻石文本->setText(数字文本(r.装备广告观看次数 + 1));
    钻石文本->setText("当前钻石:" + 数字文本(r.钻石));
}

// Counters that set a price rise only after the purchase went through, so a failed try does not
// make the next one dearer. Unknown ids do nothing.
void 广告::钻石购买(int id) {
    基础& r = *全局数据::数据;
    switch (id) {
        case 1: {
            const int price = r.离线奖励广告观看次数 + 1;
            if (r.钻石 < price) return 提示("钻石不够！购买失败！", 1);
            r.钻石 -= price;
            两小时收益(r);
            r.离线奖励广告观看次数 += 1;
            return 提示("购买成功！", 1);
        }
        case 2: {
            const int price = r.英雄广告观看次数 + 1;
            if (r.钻石 < price || !yongbing::有空位() || !yongbing::instance)
                return 提示("钻石不够,或英雄数量已达上限！购买失败！", 1);
            r.钻石 -= price;
            yongbing* panel = yongbing::instance;
            const bool joined = 临时显示(&panel->node(), [panel] { return panel->确定购买("钻石"); });
            if (!joined) {
                // Room was checked first; should the roster still refuse, the diamonds come back.
                r.钻石 += price;
                return;
            }
            r.英雄广告观看次数 += 1;
            return;
        }
        case 3: {
            const int price = r.装备广告观看次数 + 1;
            zhuangbei* screen = zhuangbei::instance;
            // 钻石开箱 checks the bag's room and the diamonds before it takes any.
            if (!screen || !临时显示(装备界面(), [screen, price] { return screen->钻石开箱(price); }))
                return 提示("钻石不够或装备栏不足！购买失败！", 1);
            // 钻石开箱 was given the price and took the diamonds itself, so only the counter is left
            // to raise.
            r.装备广告观看次数 += 1;
            return;
        }
        case 4:
            // While 技能自选书是否购买 is set, the purchase is refused however many diamonds there are.
            if (r.技能自选书是否购买 || r.钻石 < 100) return 提示("购买失败,钻石不足或购买次数不足!", 1);
            r.钻石 -= 100;
            r.技能自选书 += 1;
            r.技能自选书是否购买 = true;
            return 提示("技能自选书购买成功！", 1);
        case 5:
            if (r.钻石 < 2) return 提示("钻石不够！购买失败！", 1);
            r.钻石 -= 2;
            r.精魄 += 1;
            return 提示("精魄购买成功！", 1);
        case 6:
            if (r.钻石 < 5) return 提示("钻石不够！购买失败！", 1);
            r.钻石 -= 5;
            r.技能丹 += 1;
            return 提示("技能丹购买成功！", 1);
        case 7:
            // The stage is tested before the diamonds, so a player short of both is told about the
            // stage.
            if (r.通关最大关卡数 < 100) return 提示("最大通关层数不足！无法购买！", 1);
            if (r.钻石 < 50) return 提示("钻石不够！购买失败！", 1);
            r.钻石 -= 50;
            r.角色技能等级上限 += 1;
            return 提示("购买成功！所有角色增加一级技能等级上限！", 1);
        default:
            return;
    }
}

}  // namespace game
