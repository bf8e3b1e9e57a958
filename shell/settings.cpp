#include "shell/settings.h"

#include <functional>
#include <iterator>
#include <utility>

#include "battle/number_format.h"
#include "online/cundang.h"
#include "online/gifts.h"
#include "online/huoqushijian.h"
#include "online/offline_log_panel.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/settings_store.h"
#include "platform/ui.h"
#include "shell/display_settings.h"
#include "shell/generations_panel.h"
#include "shell/save_transfer.h"
#include "state/record.h"
#include "state/registries.h"
#include "state/savs.h"

namespace game {

namespace {

namespace ui = plat::ui;
using plat::Align;

constexpr const char* k音乐开 = "UI/setting_icon_sound";
constexpr const char* k音乐关 = "UI/setting_icon_sound_mute";
constexpr const char* k音效开 = "UI/setting_icon_bgm";
constexpr const char* k音效关 = "UI/setting_icon_bgm_mute";
constexpr plat::Color kRow = ui::palette::kPanelLight;

// The two players as the main menu published them, or the engine's own before it has.
音频播放器 音乐(plat::Engine& e) {
    return 声音::音乐 ? 声音::音乐 : 音频播放器{&e.audio(), true};
}
音频播放器 音效(plat::Engine& e) {
    return 声音::音效 ? 声音::音效 : 音频播放器{&e.audio(), false};
}

// The card's rows are a fingertip tall (about 127 units on a 9:16 phone, where the canvas gets no extra
// height) less the little a touch may take beyond the drawing, and stand a finger's gap (23) apart.
constexpr float kRowH = 120, kRowStep = 156;

// One row of the card: a name on the left and, on the right, the toggle the row is about. The toggle
// takes the row's whole height and a wide strip of it, a fingertip's touch on the narrowest phone.
plat::Toggle& 开关行(plat::Node& card, const char* name, float y, const char* caption) {
    plat::Node& row = ui::panel(card, std::string(name) + "行", {40, y, 840, kRowH}, kRow);
    ui::label(row, "名称", {30, 0, 600, kRowH}, caption, 36, ui::palette::kText, Align::Left);
    plat::Node& t = ui::box(row, name, {680, 0, 160, kRowH});
    return t.addToggle();
}

// A sound row: the picture that tells on from off, the name, the volume slider and the toggle, on one
// line as the other rows, so that the card holds them all on a 9:16 phone.
plat::Toggle& 声音行(plat::Node& card, const char* name, float y, const char* caption,
                     plat::Ref<plat::Image>* picture, plat::Ref<plat::Slider>* slider,
                     const char* sliderName) {
    // The slider a finger's gap beside the toggle, so a touch meant for one never reaches the other.
    plat::Node& row = ui::panel(card, std::string(name) + "行", {40, y, 840, kRowH}, kRow);
    *picture = ui::picture(row, "图片", {24, 24, 72, 72}, {}).image();
    ui::label(row, "名称", {116, 0, 180, kRowH}, caption, 36, ui::palette::kText, Align::Left);
    plat::Toggle& toggle = ui::box(row, name, {680, 0, 160, kRowH}).addToggle();
    plat::Node& s = ui::box(row, sliderName, {306, 20, 340, 80});
    *slider = &s.addSlider();
    (*slider)->setRange(0, 1);
    return toggle;
}

// A row whose button steps through a few choices and names the one in force.
plat::Text& 选择行(plat::Node& card, const char* name, float y, const char* caption,
                   std::function<void()> next) {
    plat::Node& row = ui::panel(card, std::string(name) + "行", {40, y, 840, kRowH}, kRow);
    ui::label(row, "名称", {30, 0, 400, kRowH}, caption, 36, ui::palette::kText, Align::Left);
    plat::Node& b =
        ui::button(row, name, {440, 0, 400, kRowH}, "", std::move(next), ui::palette::kButtonAlt, 32);
    return *ui::caption(b);
}

constexpr const char* k记法名称[] = {"标准 1.2346亿", "简洁 1.23亿", "科学 1.23e8"};
constexpr const char* k文字大小名称[] = {"标准", "较大", "特大"};

}  // namespace

void 应用低损耗模式(plat::Engine& engine, bool on) {
    engine.loop().setTargetFps(on ? k低损耗帧率 : k正常帧率);
}

void 设置::注册模板(plat::Engine& engine) {
    存档备份::注册模板(engine);
    离线记录面板::注册模板(engine);
    导出导入::注册模板(engine);
    engine.registerTemplate(k模板, [](plat::Node& parent) -> plat::Node& {
        plat::Node& root = ui::modal(parent, "设置");
        设置& p = root.addComponent<设置>();
        plat::Node& card = ui::panel(root, "面板", {80, 5, 920, 1910}, ui::palette::kPanel);
        ui::panel(card, "标题栏", {0, 0, 920, 110}, ui::palette::kPanelLight);
        ui::label(card, "标题", {0, 10, 920, 90}, "设置", 50, ui::palette::kGold);
        ui::button(
            card, "关闭按钮", {780, 22, 120, 66}, "关闭", [&p] { p.关闭按钮(); }, ui::palette::kDanger, 30);

        // The first row a finger's gap below the close button's touch.
        constexpr float y0 = 146, dy = kRowStep;
        p.背景音乐选中框 =
            &声音行(card, "背景音乐选中框", y0, "背景音乐", &p.音乐图片, &p.背景音乐滑动条, "背景音乐滑动条");
        p.背景音效选中框 = &声音行(card, "背景音效选中框", y0 + dy, "游戏音效", &p.音效图片,
                                   &p.背景音效滑动条, "背景音效滑动条");
        p.低损耗模式选中框 = &开关行(card, "低损耗模式选中框", y0 + 2 * dy, "低消耗模式");
        ui::label(card, "低损耗说明", {60, y0 + 2 * dy + kRowH + 2, 800, 52},
                  "减少画面刷新，关闭受击动画与伤害数字", 28, ui::palette::kTextDim, Align::Left);
        constexpr float y1 = y0 + 2 * dy + 184;  // below the note
        p.过关提示选中框 = &开关行(card, "过关提示选中框", y1, "关闭过关提示");
        p.自动升级选中框 = &开关行(card, "自动升级选中框", y1 + dy, "自动升级攻速");
        p.自动使用疾风丹选中框 = &开关行(card, "自动使用疾风丹选中框", y1 + 2 * dy, "自动使用疾风丹");

        p.数字记法按钮 = &选择行(card, "数字记法", y1 + 3 * dy, "数字显示", [&p] { p.切换数字记法(); });
        p.文字大小按钮 = &选择行(card, "文字大小", y1 + 4 * dy, "文字大小", [&p] { p.切换文字大小(); });

        ui::label(card, "其他", {40, 1398, 840, 56}, "存档与礼包", 32, ui::palette::kTextDim, Align::Left);
        const std::pair<const char*, const char*> links[] = {{"打开云存档", "云存档"},
                                                             {"打开礼包码", "礼包码"},
                                                             {"打开存档备份", "存档备份"},
                                                             {"打开离线记录", "离线记录"},
                                                             {"打开导出导入", "导出导入"}};
        void (设置::*open[])() = {&设置::打开云存档, &设置::打开礼包码, &设置::打开存档备份,
                                  &设置::打开离线记录, &设置::打开导出导入};
        for (size_t i = 0; i < std::size(links); ++i)
            ui::button(
                card, links[i].first, {40 + 172 * float(i), 1460, 148, 110}, links[i].second,
                [&p, f = open[i]] { (p.*f)(); }, ui::palette::kButtonAlt, 34);
        ui::label(card, "说明", {40, 1584, 840, 96},
                  "设置即时生效并随存档保存。\n低消耗模式适合手机卡顿或长时间挂机时开启。", 30,
                  ui::palette::kTextDim, Align::Center);
        // Apart from the buttons above and in words, since it ends the game.
        ui::button(
            card, "退出游戏", {40, 1790, 840, 110}, "保存并退出游戏", [&p] { p.退出游戏(); },
            ui::palette::kDanger, 38);
        return root;
    });
}

plat::Node& 设置::背景节点() const {
    if (plat::Node* n = 预制体::查找("背景")) return *n;
    return node().parent() ? *node().parent() : node();
}

void 设置::start() {
    背景音乐选中框->onChange([this](bool v) { 背景音乐选中框触发(v); });
    背景音效选中框->onChange([this](bool v) { 音效图片选中框触发(v); });
    低损耗模式选中框->onChange([this](bool v) { 低损耗模式触发(v); });
    过关提示选中框->onChange([this](bool v) { 过关提示(v); });
    自动升级选中框->onChange([this](bool v) { 自动升级选中框触发(v); });
    自动使用疾风丹选中框->onChange([this](bool v) { 自动使用积分丹选中框触发(v); });
    背景音乐滑动条->onChange([this](float) { 背景音乐滑动条滑动(); });
    背景音效滑动条->onChange([this](float) { 背景音效滑动条滑动(); });
    初始化();
}

void 设置::初始化() {
    const 基础& r = *全局数据::数据;
    plat::Engine& e = engine();
    音乐图片->setSprite(r.背景音乐是否开启 ? k音乐开 : k音乐关);
    if (!r.背景音乐是否开启) 音乐(e).设置静音(true);
    音效图片->setSprite(r.背景音效是否开启 ? k音效开 : k音效关);
    if (!r.背景音效是否开启) 音效(e).设置静音(true);
    // Set without their handlers: showing the stored state writes nothing back.
    背景音乐选中框->setOnWithoutNotify(r.背景音乐是否开启);
    背景音效选中框->setOnWithoutNotify(r.背景音效是否开启);
    低损耗模式选中框->setOnWithoutNotify(r.低损耗模式);
    过关提示选中框->setOnWithoutNotify(r.过关提示关闭);
    // A missing key reads as 0.
    自动升级选中框->setOnWithoutNotify(e.settings().get(k自动升级攻速) == 1);
    自动使用疾风丹选中框->setOnWithoutNotify(e.settings().get(k自动使用疾风丹) == 1);
    数字记法按钮->setText(k记法名称[int(当前记法())]);
    文字大小按钮->setText(k文字大小名称[文字大小档(e.settings())]);
    背景音乐滑动条->setValueWithoutNotify(float(r.背景音乐大小));
    背景音效滑动条->setValueWithoutNotify(float(r.背景音效大小));
    音乐(e).设置音量(float(r.背景音乐大小));
    音效(e).设置音量(float(r.背景音效大小));
}

void 设置::背景音乐选中框触发(bool v) {
    全局数据::数据->背景音乐是否开启 = v;
    音乐图片->setSprite(v ? k音乐开 : k音乐关);
    音乐(engine()).设置静音(!v);
}

void 设置::音效图片选中框触发(bool v) {
    全局数据::数据->背景音效是否开启 = v;
    音效图片->setSprite(v ? k音效开 : k音效关);
    音效(engine()).设置静音(!v);
}

void 设置::低损耗模式触发(bool v) {
    全局数据::数据->低损耗模式 = v;
    应用低损耗模式(engine(), v);
}

void 设置::过关提示(bool v) {
    全局数据::数据->过关提示关闭 = v;
}

void 设置::自动升级选中框触发(bool v) {
    auto& s = engine().settings();
    if (!s.has(k自动升级攻速)) s.set(k自动升级攻速, 0);
    s.set(k自动升级攻速, v ? 1 : 0);
}

void 设置::自动使用积分丹选中框触发(bool v) {
    auto& s = engine().settings();
    if (!s.has(k自动使用疾风丹)) s.set(k自动使用疾风丹, 0);
    s.set(k自动使用疾风丹, v ? 1 : 0);
}

void 设置::切换数字记法() {
    const 记法 n = 记法自((int(当前记法()) + 1) % 3);
    engine().settings().set(k数字记法, int(n));
    设置记法(n);
    数字记法按钮->setText(k记法名称[int(n)]);
}

void 设置::切换文字大小() {
    auto& s = engine().settings();
    const int next = (文字大小档(s) + 1) % k文字大小档数;
    s.set(k文字大小, next);
    文字大小按钮->setText(k文字大小名称[next]);
}

void 设置::打开离线记录() {
    打开面板(离线记录面板::k根名, 离线记录面板::k模板);
}

void 设置::背景音乐滑动条滑动() {
    const float v = 背景音乐滑动条->value();
    全局数据::数据->背景音乐大小 = double(v);
    音乐(engine()).设置音量(v);
}

void 设置::背景音效滑动条滑动() {
    const float v = 背景音效滑动条->value();
    全局数据::数据->背景音效大小 = double(v);
    音效(engine()).设置音量(v);
}

void 设置::关闭按钮() {
    node().destroy();
}

void 设置::打开云存档() {
    关闭按钮();
    if (cundang::instance) cundang::instance->显示();
}

void 设置::退出游戏() {
    if (获取时间::instance) {
        获取时间::instance->退出游戏();
        return;
    }
    // A scene without the time component still keeps the game on the way out.
    写入存档(engine().storage(), *全局数据::数据);
    engine().quit();
}

void 设置::打开存档备份() {
    打开面板("存档备份", 存档备份::k模板);
}

void 设置::打开导出导入() {
    打开面板("导出导入", 导出导入::k模板);
}

void 设置::打开面板(const char* root, const char* templateKey) {
    plat::Node& host = 背景节点();
    关闭按钮();
    for (auto& ch : host.children())
        if (ch->name() == root && !ch->destroyed()) return;
    engine().instantiate(templateKey, host);
}

void 设置::打开礼包码() {
    打开面板(CDKudp::k模板, CDKudp::k模板);
}

}  // namespace game
