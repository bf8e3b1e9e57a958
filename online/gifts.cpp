/*
 * Turns typed gift codes and pressed pack buttons into goods on the shared save record 全局数据::数据. A
 * code's text becomes an index k that selects both its row of goods and its used flag in the
 * record's 礼包. Packs go by claim ids from 1 and keep two flags under their name in 游戏礼包: the free
 * claim is paid here, while the second is handed to 广告播放器, which comes back through 广告礼包 and 礼包奖励
 * once the video counts. The pages keep no claim state of their own and read the record again at
 * each refresh or press.
 */
#include "online/gifts.h"

#include "battle/tip_text.h"
#include "online/guanggao.h"
#include "online/screen_style.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/storage.h"
#include "platform/ui.h"
#include "state/game_config.h"
#include "state/record.h"
#include "state/savs.h"

namespace game {

namespace {

namespace ui = plat::ui;

// Goods of a gift code, by field; "上限" is 角色技能等级上限.
struct 礼包码奖励 {
    int 钻石 = 0, 疾风丹 = 0, 潜力丹 = 0, 技能丹 = 0, 上限 = 0, 高级潜力丹 = 0, 高级疾风丹 = 0,
        中级潜力丹 = 0, 中级疾风丹 = 0, 装备强化石 = 0, 装备点化石 = 0, 精魄 = 0;
};

// The row number is the code's index in giftCodes and also its flag in the saved 礼包, so moving a
// row would change what a code pays, and inserting one would shift flags already stored. Fields
// left out stay 0: row 0 adds 20 钻石, 20 疾风丹 and 10 潜力丹, nothing else.
constexpr 礼包码奖励 k礼包码奖励[k礼包码数] = {
    {.钻石 = 20, .疾风丹 = 20, .潜力丹 = 10},
    {.钻石 = 50, .疾风丹 = 40, .潜力丹 = 20, .技能丹 = 20},
    {.潜力丹 = 50},
    {.钻石 = 50, .上限 = 5, .高级潜力丹 = 5, .高级疾风丹 = 10, .中级潜力丹 = 20, .中级疾风丹 = 30},
    {.钻石 = 200,
     .技能丹 = 50,
     .上限 = 20,
     .高级潜力丹 = 10,
     .高级疾风丹 = 50,
     .中级潜力丹 = 50,
     .中级疾风丹 = 100},
    {.钻石 = 100, .技能丹 = 25, .上限 = 5},
    {.钻石 = 200, .潜力丹 = 100, .技能丹 = 50, .上限 = 10},
    {.钻石 = 100},
    {.钻石 = 100, .装备强化石 = 10, .装备点化石 = 10},
    {.钻石 = 200,
     .技能丹 = 200,
     .上限 = 50,
     .高级潜力丹 = 10,
     .高级疾风丹 = 50,
     .中级潜力丹 = 50,
     .中级疾风丹 = 100,
     .精魄 = 200},
    {.钻石 = 100, .技能丹 = 100, .上限 = 30, .精魄 = 200},
};

void 发放(基础& r, const 礼包码奖励& g) {
    r.钻石 += g.钻石;
    r.疾风丹 += g.疾风丹;
    r.潜力丹 += g.潜力丹;
    r.技能丹 += g.技能丹;
    r.角色技能等级上限 += g.上限;
    r.高级潜力丹 += g.高级潜力丹;
    r.高级疾风丹 += g.高级疾风丹;
    r.中级潜力丹 += g.中级潜力丹;
    r.中级疾风丹 += g.中级疾风丹;
    r.装备强化石 += g.装备强化石;
    r.装备点化石 += g.装备点化石;
    r.精魄 += g.精魄;
}

// A page's card, clear of the tip line at the lower third of the screen.
plat::Node& 页面卡片(plat::Node& root, float top, float h, const char* title) {
    plat::Node& card = ui::panel(root, "卡片", {90, top, 900, h}, k卡片色);
    ui::panel(card, "标题底", {0, 0, 900, 120}, ui::palette::kPanelLight);
    ui::label(card, "标题", {0, 20, 900, 80}, title, 52, ui::palette::kGold);
    return card;
}

}  // namespace

// Adds the goods without looking at a claim flag, so the caller has to test and set its flag
// first, as 礼包领取 and 广告奖励获取 do. The amounts are repeated as text in k说明 and must be changed in
// both places.
void 礼包奖励(基础& r, int id) {
    switch (id) {
        case 1:
            r.钻石 += 10;
            r.兽肉 += 100;
            r.魂晶 += 200;
            return;
        case 2:
            r.钻石 += 10;
            r.清源之气 += 10000;
            return;
        case 3:
            r.钻石 += 50;
            return;
        case 4:
            r.钻石 += 20;
            r.技能丹 += 10;
            r.潜力丹 += 10;
            return;
        default:
            return;
    }
}

// Ad kind 4 is found at i = 2 and gives claim id 3. Because ids start at 1, the 0 for no match can
// serve as false in 广告奖励获取.
int 广告礼包(int 广告ID) {
    for (int i = 0; i < k礼包数; ++i)
        if (k礼包[size_t(i)].广告ID == 广告ID) return i + 1;
    return 0;
}

int 匹配礼包码(std::string_view text) {
    if (text.empty()) return -1;
    const auto& codes = GameConfig::current().giftCodes;
    // Stopping at the shorter of the two lengths keeps k a valid row of k礼包码奖励 even when more
    // codes are configured. Equal codes resolve to the lower index.
    for (size_t k = 0; k < codes.size() && k < k礼包码数; ++k)
        if (!codes[k].empty() && codes[k] == text) return int(k);
    return -1;
}

std::string 领取礼包码(基础& r, int k) {
    if (k < 0 || k >= int(k礼包码数)) return "CDK错误!";
    // Saves older than the eleventh code still index it safely.
    if (r.礼包.size() < k礼包码数) r.礼包.resize(k礼包码数, false);
    if (r.礼包[size_t(k)]) return "该CDK已使用!";
    发放(r, k礼包码奖励[k]);
    r.礼包[size_t(k)] = true;
    return k == 0 ? "加群礼包领取成功!" : "礼包领取成功!";
}

// ---- the gift-code page --------------------------------------------------------------------------------

void CDKudp::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& { return 创建(parent).node(); });
}

CDKudp& CDKudp::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, k模板);
    CDKudp& p = root.addComponent<CDKudp>();
    plat::Node& card = 页面卡片(root, 560, 760, "礼包兑换");
    ui::label(card, "说明", {40, 150, 820, 60}, "请输入礼包码（区分大小写）", 32, ui::palette::kTextDim);
    plat::Node& field = ui::panel(card, "输入框", {60, 226, 780, 128}, ui::palette::kPanelLight);
    p.输入框 = &field.addInputField();
    p.输入框->setPlaceholder("在此输入礼包码");
    p.输入框->setCharacterLimit(64);
    p.文本提示 = ui::label(card, "文本提示", {40, 370, 820, 120}, "", 34, {255, 255, 0, 255}).text();
    ui::button(
        card, "CDK领取", {60, 540, 370, 120}, "兑换", [&p] { p.CDK领取(); }, ui::palette::kButton, 40);
    ui::button(
        card, "退出", {470, 540, 370, 120}, "关闭", [&p] { p.退出(); }, ui::palette::kDanger, 40);
    return p;
}

void CDKudp::CDK领取() {
    const std::string& text = 输入框->text();
    基础& r = *全局数据::数据;
    // A used code still gives k >= 0, so the player sees the message of 领取礼包码, and the test below
    // is reached only by text that is no gift code.
    if (int k = 匹配礼包码(text); k >= 0) {
        文本提示->setText(领取礼包码(r, k));
        return;
    }
    const std::string& diagnostic = GameConfig::current().diagnosticCode;
    // An unset diagnosticCode turns this branch off. A match shows the save file's path and leaves
    // the record untouched.
    if (!text.empty() && !diagnostic.empty() && text == diagnostic) {
        文本提示->setText(engine().storage().path(k存档文件));
        return;
    }
    文本提示->setText("CDK错误!");
}

void CDKudp::退出() {
    node().destroy();
}

// ---- the gift-pack page --------------------------------------------------------------------------------

void libao::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& { return 创建(parent).node(); });
}

libao& libao::创建(plat::Node& parent) {
    plat::Node& root = ui::modal(parent, k模板);
    libao& p = root.addComponent<libao>();
    plat::Node& card = 页面卡片(root, 160, 1240, "礼包");
    static constexpr const char* k说明[k礼包数] = {"钻石+10 兽肉+100 魂晶+200", "钻石+10 清源之气+10000",
                                                   "钻石+50", "钻石+20 技能丹+10 潜力丹+10"};
    for (int i = 0; i < k礼包数; ++i) {
        plat::Node& row = ui::panel(card, "礼包" + std::to_string(i + 1),
                                    {30, 150 + 230.0f * float(i), 840, 210}, ui::palette::kPanelLight);
        ui::label(row, "名称", {30, 20, 500, 70}, k礼包[size_t(i)].名称, 40, ui::palette::kGold,
                  plat::Align::Left);
        ui::label(row, "说明", {30, 110, 500, 70}, k说明[i], 30, ui::palette::kText, plat::Align::Left);
        // The handler runs after the loop has ended, so it takes its own copy of the id.
        const int id = i + 1;
        plat::Node& b = ui::button(
            row, "礼包领取" + std::to_string(id), {540, 50, 270, 110}, "", [&p, id] { p.礼包领取(id); },
            ui::palette::kButton, 32);
        // The button is built without a caption; UI更新 sets it from the record, first through
        // start.
        p.按钮[size_t(i)] = b.button();
        p.按钮文本[size_t(i)] = ui::caption(b);
    }
    ui::button(
        card, "退出", {300, 1090, 300, 110}, "关闭", [&p] { p.退出(); }, ui::palette::kDanger, 40);
    return p;
}

void libao::start() {
    UI更新();
}

void libao::UI更新() {
    基础& r = *全局数据::数据;
    for (size_t i = 0; i < k礼包.size(); ++i) {
        // Gives a pack new to this save its entry, so that the find below has something to return;
        // 广告奖励获取 refuses a pack without an entry.
        if (!r.游戏礼包.contains(k礼包[i].名称)) r.游戏礼包[k礼包[i].名称] = 礼包{};
        const 礼包& g = *r.游戏礼包.find(k礼包[i].名称);
        if (!g.是否领取) {
            按钮文本[i]->setText("领取礼包");
            按钮[i]->setInteractable(true);
        } else if (g.广告领取) {
            按钮文本[i]->setText("已领取");
            按钮[i]->setInteractable(false);
        } else {
            按钮文本[i]->setText("看广告再领一次");
            按钮[i]->setInteractable(true);
        }
    }
}

// Each pack goes through two steps: the first press sets 是否领取 and pays at once, a later one only
// opens the ad dialog. 广告领取 is not touched here, since 广告奖励获取 sets it after a valid video, so
// cancelling leaves the second claim open. An id outside 1 to 4 just refreshes the page.
void libao::礼包领取(int id) {
    if (id >= 1 && id <= k礼包数) {
        基础& r = *全局数据::数据;
        const 礼包定义& def = k礼包[size_t(id - 1)];
        礼包& g = r.游戏礼包[def.名称];
        if (!g.是否领取) {
            g.是否领取 = true;
            礼包奖励(r, id);
            if (TXTwenben::instance) TXTwenben::instance->提示文本(def.提示, 1);
        } else if (!g.广告领取) {
            if (广告播放器::instance) 广告播放器::instance->播放广告(def.广告ID);
        }
    }
    UI更新();
}

void libao::退出() {
    node().destroy();
}

}  // namespace game
