/*
 * Builds the screen of one dream run and holds the operations that change its hero. 创建 lays out
 * the hero panel, map, event panels, fight, result pages and dialogs, and start then resets the
 * counters and tables before it puts a fresh level 1 hero in 角色. After that, buttons and other
 * screens change 角色 directly, and a repeating timer copies it into the labels. The run ends in
 * 退出事件, which either loads another scene or destroys the run's root.
 */
#include "dream/fuben.h"

#include <algorithm>

#include "battle/chinese_numeral.h"
#include "dream/events.h"
#include "dream/fight.h"
#include "dream/map.h"
#include "dream/screen_util.h"
#include "dream/victory.h"
#include "dream/viewer.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "state/registries.h"
#include "state/savs.h"

namespace game {

namespace {

using namespace dream_ui;

constexpr float kHeadHeight = 400;  // the hero panel at the top
constexpr float kEventTop = 410;    // event panels cover the map below it
constexpr float kEventHeight = 1500;

plat::Node& 事件面板(plat::Node& root, const std::string& name) {
    plat::Node& n = ui::box(root, name, {0, kEventTop, 1080, kEventHeight});
    n.setActive(false);
    return n;
}

}  // namespace

std::string 百分比绿字(const std::string& x) {
    return "<color=#00FF01FF>(" + x + "%)</color>";
}

// The gains derive from the growth value, which a level-up leaves unchanged, and are rounded half
// to even: a growth of 300 gives 30 attack, 150 life and 15 defence, while a growth of 50 gives 2
// defence, because 2.5 rounds to the even side.
std::string 英雄升级(副本角色& h) {
    const double G = h.成长值;
    const double A = plat::roundHalfEven(G / 10);
    const double H = plat::roundHalfEven(G * 0.5);
    const double D = plat::roundHalfEven(G / 20);
    h.攻击力 += A;
    // Current and maximum life rise by the same amount, so a wounded hero still lacks the same
    // number of points.
    h.当前生命值 += H;
    h.最大生命值 += H;
    h.防御力 += D;
    std::string report;
    // 攻击速度 is an interval, so a level shortens it, but not below 0.2. From 0.25 with a step of 0.1
    // it would become 0.15, so the other branch sets exactly 0.2 and reports the limit.
    if (h.攻击速度 - h.攻击速度成长 > 0.2) {
        h.攻击速度 = h.攻击速度 - h.攻击速度成长;
        report = "等级提升获得以下属性\n生命值提升:" + 普通(H) + "点\n攻击力提升:" + 普通(A) +
                 "点\n防御力提升:" + 普通(D) + "点\n攻击间隔减少:" + 普通(h.攻击速度成长);
    } else {
        h.攻击速度 = 0.2;
        report = "等级提升获得以下属性\n生命值提升:" + 普通(H) + "点+\n攻击力提升:" + 普通(A) +
                 "点\n防御力提升:" + 普通(D) + "点\n攻击速度已达到上限";
    }
    h.等级 += 1;
    return report;
}

// Collects the free positions first and draws once among them, so no retry is needed as the hero's
// collection grows. Positions below k首个可抽宝物, which include the two starting treasures, stay out of
// the pool.
int 抽取未拥有宝物(plat::Random& random, const 副本角色& h) {
    std::vector<int> left;
    for (int p = k首个可抽宝物; p < int(梦境宝物::宝物.size()); ++p)
        if (!h.拥有宝物(p)) left.push_back(p);
    // Returning here keeps an empty range away from the generator; callers must test for -1 before
    // using the result as an index.
    if (left.empty()) return -1;
    return left[size_t(random.range(0, int(left.size())))];
}

// ---- screen -----------------------------------------------------------------------------------------

FuBen& FuBen::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1920});
    ui::panel(root, "背景", {0, 0, 1080, 1920}, colour::kNight);
    FuBen& f = root.addComponent<FuBen>();
    f.查看技能宝物 = "查看技能宝物";

    // The map first: the hero panel draws over what scrolls above the map's view.
    f.地图 = &ui::box(root, "地图", {0, kHeadHeight, 1080, 1920 - kHeadHeight});
    Yuan::创建(f.地图->addChild("Yuan"), 1920 - kHeadHeight);

    plat::Node& head = ui::panel(root, "角色面板", {0, 0, 1080, kHeadHeight}, {30, 24, 58, 255});
    f.当前大关卡文本 =
        &文本(head, "当前大关卡文本", {0, 14, 1080, 64}, "", 44, plat::Align::Center, colour::kGold);
    f.角色名文本 = &文本(head, "角色名文本", {40, 84, 330, 46}, "", 32);
    f.等级文本 = &文本(head, "等级文本", {380, 84, 300, 46}, "", 32);
    f.成长值文本 = &文本(head, "成长值文本", {690, 84, 360, 46}, "", 32);
    f.生命值文本 = &文本(head, "生命值文本", {40, 136, 500, 46}, "", 32, plat::Align::Left, colour::kGreen);
    f.攻击力文本 = &文本(head, "攻击力文本", {560, 136, 500, 46}, "", 32, plat::Align::Left, colour::kRed);
    f.防御力文本 = &文本(head, "防御力文本", {40, 188, 500, 46}, "", 32);
    f.攻击速度文本 = &文本(head, "攻击速度文本", {560, 188, 500, 46}, "", 32);
    f.魂力文本 = &文本(head, "魂力文本", {40, 240, 1000, 46}, "", 32, plat::Align::Left, colour::kVioletText);
    按钮(
        head, "查看技能", {40, 300, 300, 84}, "查看技能", [&f] { f.查看技能(); },
        plat::ui::palette::kButtonAlt);
    按钮(
        head, "查看宝物", {390, 300, 300, 84}, "查看宝物", [&f] { f.查看宝物(); },
        plat::ui::palette::kButtonAlt);
    按钮(
        head, "中途退出副本", {740, 300, 300, 84}, "退出副本", [&f] { f.中途退出副本(); },
        plat::ui::palette::kDanger);

    f.休息事件 = &事件面板(root, "休息事件");
    XiuXI::创建(f.休息事件->addChild("XiuXI"));
    f.随机事件 = &事件面板(root, "随机事件");
    SuiJi::创建(f.随机事件->addChild("SuiJi"));
    f.商店事件 = &事件面板(root, "商店事件");
    ShanDian::创建(f.商店事件->addChild("ShanDian"));

    f.战斗事件 = &ui::box(root, "战斗事件", {0, 0, 1080, 1920});
    ZhanDou& fight = ZhanDou::创建(f.战斗事件->addChild("ZhanDou"));
    f.战斗事件->setActive(false);

    // The fight has to be built before this page, which takes the fight's scrollbar.
    plat::Node& won = ui::box(root, "战斗成功页面", {0, 0, 1080, 1920});
    ZhanDouChengGong::创建(won.addChild("ZhanDouChengGong"), fight.成功滑动条);
    won.setActive(false);
    fight.战斗成功页面 = &won;

    plat::Node& lost = ui::modal(root, "战斗失败页面");
    plat::Node& lostBox = ui::panel(lost, "面板", {90, 620, 900, 620}, {48, 22, 30, 255});
    文本(lostBox, "标题", {0, 60, 900, 100}, "战斗失败", 72, plat::Align::Center, colour::kRed);
    文本(lostBox, "说明", {60, 200, 780, 180}, "你在梦境中倒下了……\n本次梦境之旅到此结束。", 36,
         plat::Align::Center, colour::kText);
    // The fight's own exit runs first, while the fight still exists; 退出事件 can then destroy the
    // root that holds it.
    按钮(lostBox, "战斗失败退出事件", {200, 440, 500, 120}, "离开梦境", [&fight] {
        fight.战斗失败退出事件();
        // The defeat page leads out of the run.
        if (FuBen::instance) FuBen::instance->退出事件();
    });
    lost.setActive(false);
    fight.战斗失败页面 = &lost;

    f.送宝物 = &ui::modal(root, "送宝物");
    plat::Node& gift = ui::panel(*f.送宝物, "面板", {60, 440, 960, 1040}, colour::kPanel);
    文本(gift, "标题", {0, 40, 960, 80}, "选择一件初始宝物", 52, plat::Align::Center, colour::kGold);
    文本(gift, "说明", {40, 130, 880, 50}, "两件宝物只能选择其中一件", 30, plat::Align::Center, colour::kDim);
    // A card's node name is the button name plus 卡片, and 梦境副本初始化 finds the cards by exactly that
    // name, so both places must change together.
    auto offer = [&](const char* button, float y, void (FuBen::*op)()) {
        plat::Node& card = ui::panel(gift, std::string(button) + "卡片", {40, y, 880, 380}, colour::kCard);
        文本(card, "宝物名称", {30, 20, 820, 60}, "", 44, plat::Align::Center, colour::kGold);
        文本(card, "宝物描述", {30, 90, 820, 150}, "", 32, plat::Align::Center, colour::kText);
        按钮(card, button, {240, 260, 400, 100}, "选择", [&f, op] { (f.*op)(); });
    };
    offer("宝物选择先发制人", 210, &FuBen::宝物选择先发制人);
    offer("宝物选择同归于尽", 620, &FuBen::宝物选择同归于尽);
    f.送宝物->setActive(false);

    f.退出副本按钮事件 = &ui::modal(root, "退出副本按钮事件");
    plat::Node& ask = ui::panel(*f.退出副本按钮事件, "面板", {90, 660, 900, 560}, colour::kPanel);
    文本(ask, "标题", {0, 50, 900, 80}, "退出梦境副本", 52, plat::Align::Center, colour::kGold);
    文本(ask, "说明", {60, 150, 780, 180},
         "退出后，本次梦境中的角色、技能、宝物和魂力都不会保留。确定退出吗？", 34, plat::Align::Center,
         colour::kText);
    按钮(
        ask, "退出事件", {80, 390, 340, 120}, "确定退出", [&f] { f.退出事件(); }, plat::ui::palette::kDanger);
    按钮(
        ask, "中途退出副本", {480, 390, 340, 120}, "继续冒险", [&f] { f.中途退出副本(); },
        plat::ui::palette::kButtonAlt);
    f.退出副本按钮事件->setActive(false);
    return f;
}

void FuBen::awake() {
    instance = this;
}

void FuBen::onDestroy() {
    if (instance == this) instance = nullptr;
}

void FuBen::start() {
    梦境副本初始化();
    角色数据初始化();
}

// ---- run ----------------------------------------------------------------------------------------------

void FuBen::梦境副本初始化() {
    if (送宝物) 送宝物->setActive(true);
    总关卡数 = 0;
    大关卡数 = 1;
    小关卡数 = 0;
    技能初始化每秒类();
    技能初始化防御触发类();
    技能初始化攻击触发类();
    技能初始化被动属性类();
    梦境宝物类();
    // The cards read rows 0 and 1 of the treasure table, so this stays after the table set-up
    // above.
    if (送宝物) {
        for (auto [button, position] :
             {std::pair{"宝物选择先发制人卡片", 0}, std::pair{"宝物选择同归于尽卡片", 1}})
            if (plat::Node* card = 送宝物->findDeep(button)) {
                card->find("宝物名称")->text()->setText(梦境宝物::宝物[size_t(position)].宝物名称);
                card->find("宝物描述")->text()->setText(梦境宝物::宝物[size_t(position)].宝物描述);
            }
    }
    // Cancelling first keeps a second call from leaving two refresh timers running.
    cancelTimers();
    repeat(0, 1.0, [this] { 更新UI(); });
}

void FuBen::角色数据初始化() {
    // The hero is built aside and replaces the old one whole, so fields not set here take their
    // defaults rather than values from an earlier hero.
    副本角色 h;
    h.名字 = "无名";
    h.角色下标 = 0;
    h.等级 = 1;
    h.成长值 = 300.0;
    h.最大生命值 = h.当前生命值 = 1500.0;
    h.攻击力 = 300.0;
    h.防御力 = 150.0;
    h.攻击速度 = 4.0;
    h.攻击速度成长 = 0.1;
    h.攻击增幅 = 1.0;
    h.战斗结算生成技能数量 = 9;
    h.战斗结算技能选择次数 = 3;
    角色 = std::move(h);
}

void FuBen::更新UI() {
    const 副本角色& h = 角色;
    if (!角色名文本) return;
    角色名文本->setText("角色名:" + h.名字);
    等级文本->setText("等级:" + std::to_string(h.等级));
    成长值文本->setText("成长值:" + plat::formatPattern(h.成长值, "#0.00"));
    // Shown values are the base times one plus the bonus: attack 300 with a bonus of 0.5 reads 450
    // and (50%). The stored base stays unchanged.
    生命值文本->setText("生命值:" + 取整(h.最大生命值 * (1 + h.增加生命值百分比)) +
                        百分比绿字(取整(h.增加生命值百分比 * 100)));
    攻击力文本->setText("攻击力:" + 取整(h.攻击力 * (1 + h.增加攻击力百分比)) +
                        百分比绿字(取整(h.增加攻击力百分比 * 100)));
    防御力文本->setText("防御力:" + 取整(h.防御力 * (1 + h.增加防御力百分比)) +
                        百分比绿字(取整(h.增加防御力百分比 * 100)));
    // Only half of the speed bonus shortens the interval: 4.0 with a bonus of 0.5 shows 4.0 - 0.5
    // * 4.0 * 0.5 = 3.00, next to (50%).
    攻击速度文本->setText(
        "攻击速度:" + plat::formatPattern(h.攻击速度 - 0.5 * h.攻击速度 * h.增加攻击速度百分比, "#0.00") +
        百分比绿字(普通(h.增加攻击速度百分比 * 100)));
    魂力文本->setText("魂力:" + 普通(h.魂力) + 百分比绿字(普通(h.魂力获取加成百分百 * 100)));
    当前大关卡文本->setText("当前进度:梦境" + 阿拉伯转汉字(大关卡数));
}

// Destroying the panel removes both offers at once, which limits the hero to one of them. Clearing
// the reference makes a later 梦境副本初始化 skip the panel.
void FuBen::选择初始宝物(int 位置) {
    if (!角色.拥有宝物(位置)) 角色.宝物->push_back(位置);
    if (送宝物) {
        送宝物->destroy();
        送宝物 = nullptr;
    }
}

void FuBen::宝物选择先发制人() {
    选择初始宝物(0);
}

void FuBen::宝物选择同归于尽() {
    选择初始宝物(1);
}

void FuBen::英雄升级(plat::Text* 报告) {
    const std::string report = game::英雄升级(角色);
    if (报告) 报告->setText(report);
}

void FuBen::获得技能(int 技能类型, int 技能ID) {
    const 梦境副本技能类型* row = 梦境技能(技能类型, 技能ID);
    // An unknown type and ID pair changes nothing. The count is kept under the row's own 技能编号, not
    // under the ID passed in.
    if (!row) return;
    角色.技能表(技能类型)->加一(row->技能编号);
}

void FuBen::中途退出副本() {
    if (退出副本按钮事件) 退出副本按钮事件->setActive(!退出副本按钮事件->activeSelf());
}

void FuBen::退出事件() {
    中途退出副本();
    // A run in a separate scene saves if a save component is at hand and unregisters itself before
    // the other scene loads. The code after this block serves a run that lives inside the current
    // scene.
    if (全局梦境副本::是否跨场景) {
        全局梦境副本::是否跨场景 = false;
        if (savs* s = 存档预制体 ? 存档预制体->getComponent<savs>() : nullptr) s->存档();
        全局梦境副本::梦境副本传入角色 = -1;
        预制体::移除("梦境副本");
        engine().loadScene("SampleScene");
        return;
    }
    plat::Node* registered = 预制体::查找("梦境副本");
    预制体::移除("梦境副本");
    // The run's own root; when the registry lost it, the run still leaves.
    if (registered && !registered->destroyed())
        registered->destroy();
    else
        node().destroy();
}

void FuBen::打开查看(bool 技能) {
    // An earlier viewer is destroyed first, so one at most is open. If the template gives no node,
    // a bare one takes its place, and the ChaKan component is added where it is missing.
    if (查看技能界面) 查看技能界面->destroy();
    查看技能界面 = engine().instantiate(查看技能宝物, node());
    if (!查看技能界面) 查看技能界面 = &node().addChild("ChaKan");
    ChaKan* v = 查看技能界面->getComponent<ChaKan>();
    if (!v) v = &ChaKan::创建(*查看技能界面);
    if (技能)
        v->读取角色技能(角色);
    else
        v->读取角色宝物(角色);
}

void FuBen::查看技能() {
    打开查看(true);
}

void FuBen::查看宝物() {
    打开查看(false);
}

void FuBen::模拟获得宝物() {
    const int position = 抽取未拥有宝物(engine().random(), 角色);
    plat::log().info("模拟获得宝物 {}", position);
    if (position >= 0) 角色.宝物->push_back(position);
}

Yuan* FuBen::地图组件() const {
    return 地图 ? 地图->getComponentInChildren<Yuan>() : nullptr;
}

}  // namespace game
