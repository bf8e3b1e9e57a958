#include "shell/main_menu.h"

#include <algorithm>

#include "battle/damage_panel.h"
#include "battle/number_format.h"
#include "battle/tip_text.h"
#include "dream/dream.h"
#include "growth/chaos_qi.h"
#include "growth/danyao.h"
#include "growth/liandan.h"
#include "growth/lianyao.h"
#include "growth/qiwu.h"
#include "online/gifts.h"
#include "online/guanggao.h"
#include "platform/engine.h"
#include "platform/gcc_warnings.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "roster/yongbing.h"
#include "shell/settings.h"
#include "state/record.h"
#include "trial/trial.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr const char* k自动点击键 = "自动点击";
constexpr const char* k背景音乐 = "sound/背景音乐";
constexpr float kGateTip = 1;
constexpr float kAutoTapTip = 2;
constexpr plat::Color kTab{30, 36, 62, 255};
constexpr plat::Color kTabOn{150, 92, 16, 255};
constexpr plat::Color kHintBack{12, 14, 26, 200};

void 提示(const std::string& 文字, float 秒) {
    if (TXTwenben::instance) TXTwenben::instance->提示文本(文字, 秒);
}

int 最大关卡() {
    return 全局数据::数据->通关最大关卡数;
}

// The display group of a view: the one a modal page already has, else a new one.
plat::DisplayGroup& 视图组(plat::Node& n) {
    return n.displayGroup() ? *n.displayGroup() : n.addDisplayGroup();
}

void 设置视图组(plat::DisplayGroup* g, bool shown) {
    if (!g) return;
    // Every frame sets them again; most frames find them as they should be.
    if (g->alpha() == (shown ? 1.0f : 0.0f) && g->interactable() == shown && g->blocksInput() == shown)
        return;
    g->setAlpha(shown ? 1.0f : 0.0f);
    g->setInteractable(shown);
    g->setBlocksInput(shown);
}

}  // namespace

// ---- annniu --------------------------------------------------------------------------------------------

annniu& annniu::创建(plat::Node& 背景) {
    plat::Engine& engine = 背景.engine();
    设置::注册模板(engine);
    jiacheng::注册模板(engine);
    annniu& m = 背景.addComponent<annniu>();
    m.背景 = &背景;
    // The parent of every dialog, replacing an entry of an earlier scene.
    预制体::注册("背景", &背景);
    m.炼丹进入预制体 = 炼丹::k模板;
    m.历战副本进入预制体 = "历战副本进入";
    m.历战副本预制体 = "历战副本";
    m.伤害显示面板 = shanghaijisuan::k模板;
    m.设置面板 = 设置::k模板;
    m.总属性加成面板 = jiacheng::k模板;
    m.礼包面板 = libao::k模板;
    m.炼妖面板 = LianYao::k模板;
    m.轮回界面 = "功能性提示";
    m.丹药界面 = danyao::k模板;
    m.奇物界面 = QiWu::k模板;

    // Two columns each side of the boss, three rows deep, a row between the battle's own buttons, and
    // the settings at the top right beside the diamonds. A fingertip (44 CSS px) is about 127 units on
    // a 9:16 phone, where the canvas gets no extra height, so rows and columns stand a fingertip and a
    // finger's gap (8 px) apart, and the inner columns keep that gap to the boss's tap area.
    struct 项 {
        const char* 名称;
        const char* 文字;
        plat::Rect 位置;
        void (annniu::*操作)();
    };
    constexpr float kL = 16, kLi = 180, kR = 924, kRi = 760, kW = 140, kH = 96, kY = 336, kStep = 152;
    const 项 items[] = {
        {"载入丹药界面", "丹药", {kL, kY, kW, kH}, &annniu::载入丹药界面},
        {"载入炼丹副本", "炼丹", {kLi, kY, kW, kH}, &annniu::载入炼丹副本},
        {"载入炼妖面板", "炼妖", {kL, kY + kStep, kW, kH}, &annniu::载入炼妖面板},
        {"载入奇物界面", "奇物", {kLi, kY + kStep, kW, kH}, &annniu::载入奇物界面},
        {"载入历战副本", "历战", {kR, kY, kW, kH}, &annniu::载入历战副本},
        {"载入梦境副本", "梦境", {kRi, kY, kW, kH}, &annniu::载入梦境副本},
        {"自动点击", "自动点击", {288, 906, 236, 100}, &annniu::自动点击},
        {"载入总属性加成面板", "总加成", {552, 906, 236, 100}, &annniu::载入总属性加成面板},
        {"载入设置面板", "设置", {924, 10, 140, 100}, &annniu::载入设置面板},
    };
    for (const 项& it : items) {
        auto op = it.操作;
        plat::Node& b = ui::button(
            背景, it.名称, it.位置, it.文字, [&m, op] { (m.*op)(); }, ui::palette::kButtonAlt,
            it.位置.w < 150 ? 34 : 32);
        m.菜单节点.push_back(&b);
    }
    // The screens' feedback animations follow this node's animation flag: off in low-power mode.
    m.动效 = &ui::box(背景, "动效", {0, 0, 0, 0});
    m.动效->setActive(false);
    return m;
}

void annniu::awake() {
    instance = this;
    // The shared players and the parent of every dialog, before any later component looks for them.
    声音::发布(engine().audio());
    音乐 = 声音::音乐;
    音效 = 声音::音效;
}

void annniu::start() {
    plat::Audio& audio = engine().audio();
    if (!audio.music().playing) audio.playMusic(k背景音乐);
    低损耗_ = 全局数据::数据->低损耗模式;
    应用低损耗模式(engine(), 低损耗_);
    if (动效) 动效->setAnimated(!低损耗_);
    已应用低损耗_ = true;
}

void annniu::fixedUpdate() {
    // The switch may change outside the settings panel too (a cloud download replaces the record).
    const bool on = 全局数据::数据->低损耗模式;
    if (已应用低损耗_ && on == 低损耗_) return;
    低损耗_ = on;
    应用低损耗模式(engine(), on);
    if (动效) 动效->setAnimated(!on);
    已应用低损耗_ = true;
}

void annniu::onDestroy() {
    if (instance == this) instance = nullptr;
}

void annniu::打开(const std::string& 模板, const std::string& 根名) {
    if (!背景) return;
    for (auto& ch : 背景->children())
        if (ch->name() == 根名 && !ch->destroyed()) return;
    engine().instantiate(模板, *背景);
}

void annniu::载入梦境副本() {
    if (最大关卡() < k梦境解锁关卡) {
        提示(k梦境未解锁, kGateTip);
        return;
    }
    // Ignores a second tap while "梦境副本进入" is registered.
    game::载入梦境副本(engine());
}

void annniu::载入炼丹副本() {
    if (最大关卡() < k炼丹解锁关卡) {
        提示(k炼丹未解锁, kGateTip);
        return;
    }
    打开(炼丹进入预制体, 炼丹::k模板);
}

void annniu::载入历战副本() {
    // The trial's own way in checks the same gate and ignores a tap while its keys are registered.
    if (背景) game::载入历战副本(*背景);
}

void annniu::载入奇物界面() {
    if (最大关卡() < k奇物解锁关卡) {
        提示(k奇物未解锁, kGateTip);
        return;
    }
    打开(奇物界面, QiWu::k模板);
}

void annniu::载入伤害计算面板() {
    打开(伤害显示面板, "shanghaijisuan");
}

void annniu::载入设置面板() {
    打开(设置面板, "设置");
}

void annniu::载入总属性加成面板() {
    打开(总属性加成面板, "jiacheng");
}

void annniu::载入礼包面板() {
    打开(礼包面板, libao::k模板);
}

void annniu::载入炼妖面板() {
    打开(炼妖面板, LianYao::k模板);
}

void annniu::载入丹药界面() {
    打开(丹药界面, danyao::k模板);
}

void annniu::自动点击() {
    auto& s = engine().settings();
    if (!s.has(k自动点击键)) s.set(k自动点击键, 0);
    if (s.get(k自动点击键) != 0) {
        提示(k自动点击已开启, kAutoTapTip);
        return;
    }
    // The ad's reward turns the switch on and says so.
    if (广告播放器::instance) 广告播放器::instance->播放广告(k自动点击广告);
}

// ---- 底部按钮 -------------------------------------------------------------------------------------------

底部按钮& 底部按钮::创建(plat::Node& 背景, const std::vector<plat::Ref<plat::Node>>& 附属) {
    plat::Node& bar = ui::panel(背景, "底部按钮", {0, 1796, 1080, 124}, ui::palette::kPanel);
    底部按钮& b = bar.addComponent<底部按钮>();
    static constexpr const char* kName[] = {"角色按钮", "灵气按钮", "英雄按钮", "装备按钮", "商店按钮"};
    static constexpr const char* kCaption[] = {"角色", "灵气", "英雄", "装备", "商店"};
    plat::Ref<plat::Toggle>* fields[] = {&b.角色按钮, &b.灵气按钮, &b.英雄按钮, &b.装备按钮, &b.商店按钮};
    for (int k = 0; k < 5; ++k) {
        // A finger's gap (8 CSS px) between the tabs.
        plat::Node& tab = ui::panel(bar, kName[k], {12.0f + 216 * float(k), 10, 192, 104}, kTab);
        ui::label(tab, "文本", {0, 0, 192, 104}, kCaption[k], 40);
        plat::Toggle& t = tab.addToggle();
        *fields[k] = &t;
        t.onChange([&b, k](bool on) {
            if (on) {
                b.显示(k);
            } else if (k == b.上次选中) {
                // The tab shown stays on: tapping it again changes nothing.
                b.按钮()[size_t(k)]->setOnWithoutNotify(true);
            }
        });
    }
    for (plat::Node* n : 附属)
        if (n) b.角色界面附属.push_back(&视图组(*n));
    // The hint line belongs to the battle, between its health bar and its buttons, on a backdrop of its
    // own so that it reads over the battle's background; two lines tall, as the longer tips wrap.
    if (plat::Node* battle = 背景.find("zhandou")) {
        plat::Node& hint = ui::panel(*battle, "提示文本", {184, 790, 712, 100}, kHintBack);
        plat::Text& t = hint.addText();
        t.setText(k随机提示[0]);
        t.setFontSize(28);
        t.setColor(ui::palette::kTextDim);
        b.提示文本 = &t;
    }
    return b;
}

void 底部按钮::awake() {
    instance = this;
}

void 底部按钮::onDestroy() {
    if (instance == this) instance = nullptr;
}

void 底部按钮::start() {
    plat::Node* bg = node().parent();
    if (!bg) return;
    // The five views; the battle and the spirit arrays keep running whatever shows.
    角色界面1 = bg->find("zhandou");
    灵气界面1 = bg->find("混沌之气");
    英雄界面1 = bg->find("yongbing");
    装备界面1 = bg->find("zhuangbei");
    商店界面1 = bg->find("广告");
    plat::Ref<plat::DisplayGroup>* groups[] = {&角色界面, &灵气界面, &英雄界面, &装备界面, &商店界面};
    plat::Node* views[] = {角色界面1, 灵气界面1, 英雄界面1, 装备界面1, 商店界面1};
    for (int k = 0; k < 5; ++k)
        if (views[k]) *groups[k] = &视图组(*views[k]);
    // The role view is what the scene opens with. No hint is drawn for it, so the scene's random numbers
    // stay those of the screens that use them, and a page opened before the first frame stays open.
    上次选中 = 0;
    角色按钮->setOnWithoutNotify(true);
    刷新视图(0, false);
}

void 底部按钮::update(float) {
    if (上次选中 != 0 && !页面开着(上次选中)) {
        切回();
        return;
    }
    刷新视图组();
}

void 底部按钮::显示角色() {
    显示(0);
}
void 底部按钮::显示灵气() {
    显示(1);
}
void 底部按钮::显示英雄() {
    显示(2);
}
void 底部按钮::显示装备() {
    显示(3);
}
void 底部按钮::显示商店() {
    显示(4);
}

void 底部按钮::显示(int k) {
    const auto tabs = 按钮();
    const int need = k == 2 ? k英雄解锁关卡 : k == 3 ? k装备解锁关卡 : 0;
    if (need > 0 && 最大关卡() < need) {
        提示(k == 2 ? k英雄未解锁 : k装备未解锁, kGateTip);
        // Back to the tab shown before, its toggle on again.
        tabs[size_t(k)]->setOnWithoutNotify(false);
        tabs[size_t(上次选中)]->setOnWithoutNotify(true);
        刷新视图(上次选中, false);
        return;
    }
    for (int i = 0; i < 5; ++i) tabs[size_t(i)]->setOnWithoutNotify(i == k);
    上次选中 = k;
    if (k == 0 && 提示文本)
        提示文本->setText(k随机提示[size_t(engine().random().range(0, int(k随机提示.size())))]);
    刷新视图(k, true);
}

void 底部按钮::刷新视图组() {
    plat::DisplayGroup* groups[] = {角色界面, 灵气界面, 英雄界面, 装备界面, 商店界面};
    视图组依据 now{上次选中, 0, 角色界面附属.size(), {}, engine().groupChanges()};
    for (int k = 0; k < 5; ++k) {
        now.组[size_t(k)] = groups[k];
        if (k > 0 && 页面开着(k)) now.开着 |= 1u << k;
    }
    if (now == 已设视图组_) return;
    // The battle and its menu show only with the role tab; a page shows with its tab, or whenever it is
    // open (a shop purchase shows the recruit panel for a moment, the side menu opens the shop).
    设置视图组(groups[0], 上次选中 == 0);
    for (plat::DisplayGroup* g : 角色界面附属) 设置视图组(g, 上次选中 == 0);
    // g++ 12 at -O3 unrolls this loop one step past the array's end in its bounds check only.
    IDLE_GCC_FALSE_WARNING_BEGIN("-Warray-bounds")
    for (int k = 1; k < 5; ++k) 设置视图组(groups[k], 上次选中 == k || (now.开着 >> k & 1u));
    IDLE_GCC_FALSE_WARNING_END
    now.改动 = engine().groupChanges();
    已设视图组_ = now;
}

void 底部按钮::刷新视图(int k, bool 换页) {
    const auto tabs = 按钮();
    for (int i = 0; i < 5; ++i)
        if (plat::Node* n = &tabs[size_t(i)]->node(); n->image())
            n->image()->setColor(i == k ? kTabOn : kTab);

    // The battle and the spirit arrays stay on under every tab; the pages of the others are open only
    // with theirs.
    if (角色界面1) 角色界面1->setActive(true);
    if (灵气界面1) 灵气界面1->setActive(true);
    if (换页) {
        if (混沌之气* q = 混沌之气::instance) {
            if (k == 1)
                q->显示();
            else if (页面开着(1))
                q->关闭();
        }
        if (yongbing* y = yongbing::instance) {
            if (k == 2)
                y->显示();
            else if (页面开着(2))
                y->关闭();
        }
        if (装备界面1 && 装备界面1->activeSelf() != (k == 3)) 装备界面1->setActive(k == 3);
        if (广告* shop = 广告::instance) {
            if (k == 4)
                shop->显示按钮(k钻石广告);
            else if (页面开着(4))
                shop->关闭按钮();
        }
    }
    刷新视图组();

    // A page covers the whole screen, so the bar goes above it; with the role view it goes back below
    // the dialogs that the battle opens.
    plat::Node* bg = node().parent();
    if (!bg) return;
    const int last = int(bg->children().size()) - 1;
    if (k != 0) {
        node().setSiblingIndex(last);
        return;
    }
    // Home is right after the menu's buttons, which never move.
    int home = 0;
    for (plat::DisplayGroup* g : 角色界面附属)
        if (g->node().parent() == bg) home = std::max(home, g->node().siblingIndex() + 1);
    const int at = node().siblingIndex();
    if (at > home) node().setSiblingIndex(home);
}

bool 底部按钮::页面开着(int k) const {
    switch (k) {
        case 1: {
            混沌之气* q = 混沌之气::instance;
            return q && q->页面 && q->页面->activeSelf();
        }
        case 2:
            return 英雄界面1 && 英雄界面1->activeSelf();
        case 3:
            return 装备界面1 && 装备界面1->activeSelf();
        case 4:
            return 商店界面1 && 商店界面1->activeSelf();
        default:
            return true;
    }
}

void 底部按钮::切回() {
    for (int i = 0; i < 5; ++i) 按钮()[size_t(i)]->setOnWithoutNotify(i == 0);
    上次选中 = 0;
    刷新视图(0, true);
}

// ---- jiacheng ------------------------------------------------------------------------------------------

void jiacheng::注册模板(plat::Engine& engine) {
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& root = ui::modal(parent, "jiacheng");
        jiacheng& p = root.addComponent<jiacheng>();
        plat::Node& card = ui::panel(root, "面板", {90, 360, 900, 1200}, ui::palette::kPanel);
        ui::panel(card, "标题栏", {0, 0, 900, 110}, ui::palette::kPanelLight);
        ui::label(card, "标题", {0, 10, 900, 90}, "总属性加成", 50, ui::palette::kGold);
        plat::Ref<plat::Text>* fields[] = {
            &p.buff攻击力文本,       &p.buff伤害加成文本,     &p.buff攻击伤害加成文本,
            &p.buff点击伤害加成文本, &p.buff攻击速度加成文本, &p.buff金币获得加成文本,
            &p.buff灵气获得加成文本, &p.buff金币消耗减少文本, &p.易伤加成文本};
        static constexpr const char* kName[] = {
            "buff攻击力文本",       "buff伤害加成文本",     "buff攻击伤害加成文本",
            "buff点击伤害加成文本", "buff攻击速度加成文本", "buff金币获得加成文本",
            "buff灵气获得加成文本", "buff金币消耗减少文本", "易伤加成文本"};
        for (int i = 0; i < 9; ++i) {
            plat::Node& row =
                ui::panel(card, "行" + std::to_string(i), {40, 140.0f + 100 * float(i), 820, 88},
                          i % 2 ? ui::palette::kPanel : ui::palette::kPanelLight);
            *fields[i] =
                ui::label(row, kName[i], {24, 0, 780, 88}, "", 34, ui::palette::kText, Align::Left).text();
        }
        ui::button(
            card, "退出", {250, 1060, 400, 100}, "关闭", [&p] { p.退出(); }, ui::palette::kButton, 38);
        return root;
    });
}

void jiacheng::初始化() {
    auto pct = [](double v) { return 常规数字文本(v * 100) + "%"; };
    buff攻击力文本->setText("攻击力总加成:" + 常规数字文本(全局属性加成::攻击力));
    buff伤害加成文本->setText("伤害加深总加成:" + pct(全局属性加成::伤害加成));
    buff攻击伤害加成文本->setText("攻击伤害总加成:" + pct(全局属性加成::攻击伤害加成));
    buff点击伤害加成文本->setText("点击伤害总加成:" + pct(全局属性加成::点击伤害加成));
    buff攻击速度加成文本->setText("攻击速度总加成:" + 常规数字文本(全局属性加成::攻击速度加成) + "%");
    buff金币获得加成文本->setText("金币获得总加成:" + pct(全局属性加成::金币获得加成));
    buff灵气获得加成文本->setText("灵气获得总加成:" + pct(全局属性加成::灵气获得加成));
    buff金币消耗减少文本->setText("金币消耗减少总加成:" + pct(全局属性加成::金币消耗减少));
    易伤加成文本->setText("易伤伤害总加成:" + pct(全局属性加成::易伤伤害加成));
}

void jiacheng::退出() {
    node().destroy();
}

}  // namespace game
