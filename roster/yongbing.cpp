/*
 * Takes the player from a recruit panel through a confirmation prompt to a result card. The
 * panel's buttons change the recruit level in the global record, and its texts are rewritten from
 * that record on each update, so the panel keeps no copy of level, price or meat. Confirming runs
 * 招募 and, on success, builds a separate card holding a reference to the new hero. The card
 * resolves that reference again whenever it fills its texts or dismisses the hero, because roster
 * positions can shift while it is open.
 */
#include "roster/yongbing.h"

#include <string>

#include "battle/number_format.h"
#include "platform/engine.h"
#include "platform/number_text.h"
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

constexpr float kTipSeconds = 3;
constexpr float kLockTipSeconds = 2;
constexpr const char* k角色已满 = "英雄数量已达上限，请出售多余的英雄！";
constexpr const char* k兽肉不足 = "购买失败！兽肉不足！";
constexpr const char* k角色已锁定 = "角色已锁定，无法遣散！请解锁后遣散。";
constexpr const char* k出售失败 = "出售失败，出错代码";

std::string 整数文本(double v) {
    return 数字文本(v);
}

}  // namespace

yongbing& yongbing::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, "yongbing");
    yongbing& p = root.addComponent<yongbing>();
    plat::Node& card = roster_ui::对话框(root, {90, 420, 900, 980}, "招募英雄");
    ui::button(
        card, "关闭", {760, 22, 120, 66}, "关闭", [&p] { p.关闭(); }, ui::palette::kDanger, 30);

    ui::button(
        card, "减少招募等级", {40, 164, 110, 90}, "－", [&p] { p.减少招募等级(); }, ui::palette::kButtonAlt,
        48);
    p.招募等级文本 =
        &文字(card, "招募等级文本", {160, 164, 580, 90}, {}, 42, ui::palette::kText, Align::Center);
    ui::button(
        card, "增加招募等级", {750, 164, 110, 90}, "＋", [&p] { p.增加招募等级(); }, ui::palette::kButtonAlt,
        48);

    plat::Node& cost = ui::panel(card, "价格", {40, 278, 820, 200}, ui::palette::kPanelLight);
    文字(cost, "需要的兽肉标签", {30, 16, 330, 80}, "招募消耗兽肉：", 36, ui::palette::kTextDim);
    p.需要的兽肉 = &文字(cost, "需要的兽肉", {370, 16, 420, 80}, {}, 40, ui::palette::kGold);
    文字(cost, "兽肉标签", {30, 104, 330, 80}, "当前兽肉：", 36, ui::palette::kTextDim);
    p.兽肉 = &文字(cost, "兽肉", {370, 104, 420, 80}, {}, 40);

    文字(card, "说明", {50, 500, 800, 180},
         "招募等级越高，英雄的成长值越高；\n新英雄的技能等级等于招募等级。\n招募等级不能超过最大通关数。", 30,
         ui::palette::kTextDim, Align::Center);
    ui::button(
        card, "英雄", {200, 730, 500, 120}, "招募", [&p] { p.英雄(0); }, ui::palette::kButton, 46);

    // The prompt is a child of the panel's root, added after the card: it covers the card and is
    // hidden along with the panel.
    plat::Node& prompt = ui::modal(root, "购买提示");
    plat::Node& box = roster_ui::对话框(prompt, {140, 680, 800, 560}, "招募确认");
    文字(box, "内容", {40, 150, 720, 80}, "确定花费兽肉招募一名英雄吗？", 36, ui::palette::kText,
         Align::Center);
    文字(box, "兽肉1标签", {40, 250, 330, 80}, "消耗兽肉：", 36, ui::palette::kTextDim, Align::Right);
    p.兽肉1 = &文字(box, "兽肉1", {390, 250, 370, 80}, {}, 40, ui::palette::kGold);
    ui::button(
        box, "确定购买", {60, 410, 320, 110}, "确定", [&p] { p.确定购买("兽肉"); }, ui::palette::kButton, 40);
    ui::button(
        box, "取消购买", {420, 410, 320, 110}, "取消", [&p] { p.取消购买(); }, ui::palette::kButtonAlt, 40);
    prompt.setActive(false);
    p.购买提示 = &prompt;

    root.setActive(false);
    return p;
}

void yongbing::awake() {
    instance = this;
}

void yongbing::onDestroy() {
    // Cleared only while it still points here, so that a late destruction does not wipe out a
    // newer panel that has registered itself since.
    if (instance == this) instance = nullptr;
}

void yongbing::update(float) {
    刷新UI();
}

void yongbing::刷新UI() {
    const 基础& r = *全局数据::数据;
    // Level 3 with best stage 12 reads "招募等级:3(12)"; the number in brackets is the ceiling for
    // 增加招募等级.
    招募等级文本->setText("招募等级:" + std::to_string(r.招募等级) + "(" + std::to_string(r.通关最大关卡数) +
                          ")");
    const std::string price = 整数文本(招募价格(r.招募等级));
    需要的兽肉->setText(price);
    兽肉1->setText(price);
    兽肉->setText(常规数字文本(r.兽肉));
}

void yongbing::显示() {
    roster_ui::置顶(node());
    node().setActive(true);
    刷新UI();
}

void yongbing::关闭() {
    // The prompt's own flag is reset too; otherwise it would be back on screen the next time the
    // panel is shown.
    购买提示->setActive(false);
    node().setActive(false);
}

void yongbing::英雄(int) {
    // Nothing is paid at this point; the recruitment waits for 确定购买. The refresh makes the
    // prompt's price match the current level at once.
    购买提示->setActive(true);
    刷新UI();
}

void yongbing::取消购买() {
    购买提示->setActive(false);
}

bool yongbing::有空位() {
    return 全局数据::数据->角色.size() < size_t(k角色上限);
}

bool yongbing::确定购买(const std::string& 货币类型) {
    基础& r = *全局数据::数据;
    const bool 钻石 = 货币类型 == "钻石";
    const 招募结果 result = 招募(钻石, engine().random(), &属性成长);
    if (result != 招募结果::成功) {
        // Every refusal other than a full roster is reported as a shortage of meat. The prompt
        // closes on failure as well as on success.
        提示(result == 招募结果::角色已满 ? k角色已满 : k兽肉不足, kTipSeconds);
        购买提示->setActive(false);
        return false;
    }

    // Relies on 招募 putting the new hero at the end: with five heroes afterwards, the index is 4.
    const int index = int(r.角色.size()) - 1;
    // Usually the card hangs under the main background and not under this panel, so closing the
    // panel leaves it open.
    yongbingxianshi& card = yongbingxianshi::创建(roster_ui::对话框父节点(node()));
    card.角色下标 = index;
    // Must be set before 刷新UI, which finds the hero through 引用 and leaves the texts empty when it
    // cannot.
    card.引用 = 引用角色(index);
    card.刷新UI();
    购买提示->setActive(false);
    return true;
}

void yongbing::增加招募等级() {
    基础& r = *全局数据::数据;
    // The best stage is the ceiling: at level 5 with best stage 5 the press changes nothing. The
    // new level appears with the next update.
    if (r.招募等级 < r.通关最大关卡数) r.招募等级 += 1;
}

void yongbing::减少招募等级() {
    基础& r = *全局数据::数据;
    if (r.招募等级 > 1) r.招募等级 -= 1;
}

void yongbing::注册模板(plat::Engine& engine) {
    engine.registerTemplate(yongbingxianshi::k模板, [](plat::Node& parent) -> plat::Node& {
        return yongbingxianshi::创建(parent).node();
    });
}

yongbingxianshi& yongbingxianshi::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, k模板);
    yongbingxianshi& c = root.addComponent<yongbingxianshi>();
    plat::Node& card = roster_ui::对话框(root, {110, 500, 860, 920}, "招募成功");
    // The two arrays pair up by position, and the loop's 6 must match their length. Rows start at
    // 20 + 88 × i, so the last one spans 460 to 540 and fits the panel's height of 560.
    plat::Ref<plat::Text>* lines[] = {&c.角色名,       &c.成长值,       &c.攻击力,
                                      &c.基础攻击速度, &c.攻击速度成长, &c.天赋技能};
    const char* names[] = {"角色名", "成长值", "攻击力", "基础攻击速度", "攻击速度成长", "天赋技能"};
    plat::Node& body = ui::panel(card, "属性", {40, 140, 780, 560}, ui::palette::kPanelLight);
    for (int i = 0; i < 6; ++i)
        *lines[i] = &文字(body, names[i], {40, 20.0f + 88 * i, 700, 80}, {}, 38,
                          i == 0 ? ui::palette::kGold : ui::palette::kText);
    文字(card, "说明", {40, 706, 780, 60}, "遣散新英雄可立即返还少量兽肉", 28, ui::palette::kTextDim,
         Align::Center);
    ui::button(
        card, "出售", {40, 780, 370, 110}, "遣散", [&c] { c.出售(); }, ui::palette::kDanger, 40);
    ui::button(
        card, "退出", {450, 780, 370, 110}, "收下", [&c] { c.退出(); }, ui::palette::kButton, 40);
    return c;
}

void yongbingxianshi::刷新UI() {
    const int i = 引用下标(引用);
    if (i < 0) return;
    const game::角色& h = 全局数据::数据->角色[size_t(i)];
    角色名->setText("角色名:" + h.名字.value_or(""));
    成长值->setText("成长值:" + 常规数字文本(h.成长值));
    攻击力->setText("攻击力:" + 常规数字文本(h.攻击力));
    基础攻击速度->setText("基础攻击速度:" + plat::formatGeneral(h.基础攻击速度));
    攻击速度成长->setText("攻击速度成长:" + plat::formatGeneral(h.攻击速度成长));
    const auto& catalogue = 全局技能::技能;
    // An index outside the catalogue, negative ones included, leaves the label without a skill
    // name.
    const bool known = h.技能一 >= 0 && size_t(h.技能一) < catalogue.size();
    天赋技能->setText("天赋技能:" + (known ? catalogue[size_t(h.技能一)].技能名称 : std::string()));
}

void yongbingxianshi::出售() {
    // A card that was never given a hero still holds -1, and the press is ignored without a tip.
    if (角色下标 < 0) return;
    // The position comes from 引用, not from 角色下标: a hero stored at 4 sits at 3 once one ahead of it
    // has been removed.
    const int i = 引用下标(引用);
    基础& r = *全局数据::数据;
    // The hero may have been dismissed, or the record replaced, since the card opened; the main hero
    // is never let go.
    if (i <= 0) {
        提示(std::string(k出售失败) + std::to_string(-1), kTipSeconds);
        return;
    }
    const game::角色& h = r.角色[size_t(i)];
    if (h.是否锁定) {
        提示(k角色已锁定, kLockTipSeconds);
        return;
    }
    // The dismissal runs first and its result is handed on for the undo offer. h refers into the
    // roster, so it must not be read after this.
    提供遣散撤销(遣散角色(r, i, false));
    退出();
}

void yongbingxianshi::退出() {
    // Destroyed, not hidden, since each recruitment builds a card of its own.
    node().destroy();
}

}  // namespace game
