/*
 * Builds the launch screen and holds the gate a first entry has to pass. 创建 lays out the nodes and
 * ties the buttons to the components, and start shows the login panel while the stored flag is 0.
 * Login then runs as a chain of callbacks: 登录 gets a profile, 验证 sends its identifier to the
 * play-time service, and 结果 records the pass. The enter button reads the stored flag and that
 * pass, writes the flag and loads the main scene, so later runs go straight through.
 */
#include "online/launch.h"

#include "online/screen_style.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "state/game_config.h"

namespace game {

namespace {

namespace ui = plat::ui;

constexpr const char* k主场景 = "SampleScene";

// Returns the full-screen shade, not the card, because showing and hiding the shade moves the
// whole dialog. The dialog starts hidden. The card is centred on the 1080 by 1920 layout: 140 +
// 800 + 140 across and 720 + 480 + 720 down.
plat::Node& 对话框(plat::Node& parent, const std::string& name, const std::string& text,
                   std::function<void()> close, const std::string& closeName) {
    plat::Node& shade = ui::modal(parent, name);
    shade.setActive(false);
    plat::Node& card = ui::panel(shade, "对话框", {140, 720, 800, 480}, k卡片色);
    ui::label(card, "说明", {40, 60, 720, 200}, text, 36, ui::palette::kText);
    ui::button(card, closeName, {250, 310, 300, 110}, "确定", std::move(close), ui::palette::kButton, 40);
    return shade;
}

}  // namespace

// The button handlers hold references to the components, so they rely on those components living
// as long as the screen node that both hang under.
载入游戏& 载入游戏::创建(plat::Node& root) {
    plat::Node& screen =
        ui::panel(root, "载入游戏", {0, 0, 1080, 1920}, {18, 22, 40, 255}, "beijing/zhujiemian");
    载入游戏& s = screen.addComponent<载入游戏>();
    ui::label(screen, "标题", {0, 180, 1080, 160}, "放置修仙", 96, ui::palette::kGold);
    ui::label(screen, "副标题", {0, 340, 1080, 60}, "挂机也能成仙", 36, ui::palette::kTextDim);

    plat::Node& notice = ui::panel(screen, "游戏公告面板", {90, 460, 900, 860}, k卡片色);
    s.游戏公告面板 = &notice;
    ui::panel(notice, "标题底", {0, 0, 900, 110}, ui::palette::kPanelLight);
    ui::label(notice, "标题", {0, 15, 900, 80}, "游戏公告", 48, ui::palette::kGold);
    s.游戏公告 = GameConfig::current().announcement;
    s.游戏公告文本 = ui::label(notice, "游戏公告文本", {50, 140, 800, 540}, s.游戏公告, 34,
                               ui::palette::kText, plat::Align::Left)
                         .text();
    ui::button(
        notice, "退出更新公告", {300, 710, 300, 110}, "知道了", [&s] { s.退出更新公告(); },
        ui::palette::kButton, 40);

    ui::button(
        screen, "载入游戏主页面", {240, 1440, 600, 150}, "进入游戏", [&s] { s.载入游戏主页面(); },
        ui::palette::kButton, 52);
    ui::button(
        screen, "载入加群", {340, 1640, 400, 100}, "加入玩家群", [&s] { s.载入加群(); },
        ui::palette::kButtonAlt, 36);

    // The first-launch panel covers everything else of the screen.
    plat::Node& panel = ui::modal(screen, "login");
    // Stays hidden until 载入游戏::start has read the stored flag.
    panel.setActive(false);
    s.防沉迷界面 = &panel;
    login& l = panel.addComponent<login>();
    s.登录面板 = &l;
    plat::Node& card = ui::panel(panel, "卡片", {90, 460, 900, 860}, k卡片色);
    ui::panel(card, "标题底", {0, 0, 900, 110}, ui::palette::kPanelLight);
    ui::label(card, "标题", {0, 15, 900, 80}, "账号登录", 48, ui::palette::kGold);
    ui::label(card, "说明", {50, 150, 800, 240},
              "首次进入游戏需要登录账号，\n并通过防沉迷验证后方可开始游戏。", 36, ui::palette::kText);
    ui::button(
        card, "登录", {150, 450, 600, 130}, "登录", [&l] { l.登录(); }, ui::palette::kButton, 44);
    ui::button(
        card, "exit", {300, 630, 300, 100}, "退出游戏", [&l] { l.exit(); }, ui::palette::kDanger, 36);
    // Both dialogs are children of the login panel rather than of its card, and the number given
    // to cls has to match the dialog: 1 for o1, 2 for o2.
    l.o1 = &对话框(
        panel, "o1", "登录失败，请稍后重试。", [&l] { l.cls(1); }, "cls1");
    l.o2 = &对话框(
        panel, "o2", "根据防沉迷规定，\n当前时段无法进入游戏。", [&l] { l.cls(2); }, "cls2");
    return s;
}

void 载入游戏::awake() {
    instance = this;
    初始化广告();
}

// Clears the pointer only if it is still this object's, so a newer screen that has already
// registered itself keeps its place.
void 载入游戏::onDestroy() {
    if (instance == this) instance = nullptr;
}

void 载入游戏::初始化广告() {
    if (auto ads = engine().services().ads) ads->initialise();
}

void 载入游戏::start() {
    if (防沉迷界面) 防沉迷界面->setActive(engine().settings().get(k是否登录) == 0);
}

// With the flag at 0 the pass must come from the login component in this run. Once the flag is 1
// the pass is no longer asked for.
void 载入游戏::载入游戏主页面() {
    if (不更新不让玩) return;
    auto& settings = engine().settings();
    // The first entry needs a play-time pass in this run: the panel alone is no lock.
    if (settings.get(k是否登录) == 0 && !(登录面板 && 登录面板->已通过())) return;
    // Written only after the gate above, since a 1 here keeps the login panel hidden at the next
    // start.
    settings.set(k是否登录, 1);
    engine().loadScene(k主场景);
}

void 载入游戏::退出更新公告() {
    游戏公告.clear();
    if (游戏公告面板) 游戏公告面板->setActive(false);
}

void 载入游戏::载入加群() {
    if (auto pages = engine().services().pages) pages->open(GameConfig::current().groupPageUrl);
}

// ---- login -----------------------------------------------------------------------------------------------

void login::start() {
    clientID = GameConfig::current().loginClientId;
    防沉迷();
}

// Answers still on their way hold a weak pointer to this flag. They drop out if the flag is false
// or already freed, which covers a component that is destroyed but still in memory as well as one
// that is gone.
void login::onDestroy() {
    *存活_ = false;
}

void login::防沉迷() {
    // The services were set up with the client identifier when the game started; nothing to hand over.
    plat::log().info("login and play-time services for client {}", clientID);
}

// A press while a login is pending is ignored, and so is one without a login service.
void login::登录() {
    auto service = engine().services().login;
    if (!service || 登录中_) return;
    登录中_ = true;
    std::weak_ptr<bool> alive = 存活_;
    service->login([this, alive](plat::LoginProfile p) {
        // Has to come before any use of a member, because the component may be gone when the
        // answer arrives.
        if (alive.expired() || !*alive.lock()) return;
        // Reset before the outcome is looked at, so each failure path below leaves the button
        // usable again.
        登录中_ = false;
        if (!p.ok) {
            plat::log().info("login failed: {}", p.error);
            // Only a failure of the service itself opens the dialog; other failed logins are just
            // logged.
            if (p.serviceError && o1) o1->setActive(true);
            return;
        }
        // A profile without its identifier is no login.
        if (p.unionId.empty()) {
            plat::log().info("login failed: the profile has no unionid");
            if (o1) o1->setActive(true);
            return;
        }
        // Stored first because 验证 reads it from the member.
        userIdentifier = p.unionId;
        验证();
    });
}

// Without a play-time service no pass is recorded, so a first entry stays closed.
void login::验证() {
    auto service = engine().services().playTime;
    if (!service) return;
    std::weak_ptr<bool> alive = 存活_;
    service->check(userIdentifier, [this, alive](int code) {
        if (alive.expired() || !*alive.lock()) return;
        结果(code);
    });
}

// 500 records the pass and hides the panel, which leaves the enter button to the player. 1030
// opens the refusal dialog. Other codes are logged and the panel stays up without a pass.
void login::结果(int code) {
    if (code == 500) {
        已通过_ = true;
        node().setActive(false);
    } else if (code == 1030) {
        if (o2) o2->setActive(true);
    } else {
        plat::log().info("play-time check answered {}", code);
    }
}

void login::cls(int id) {
    if (id == 1 && o1) o1->setActive(false);
    if (id == 2 && o2) o2->setActive(false);
}

void login::exit() {
    engine().quit();
}

void 注册载入场景(plat::Engine& engine) {
    engine.registerScene(k载入场景, [](plat::Node& root) { 载入游戏::创建(root); });
}

}  // namespace game
