#include "dream/entry.h"

#include "battle/tip_text.h"
#include "dream/dream.h"
#include "dream/fuben.h"
#include "dream/screen_util.h"
#include "dream/victory.h"
#include "dream/viewer.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/services.h"
#include "state/record.h"
#include "state/registries.h"
#include "state/savs.h"

namespace game {

namespace {

using namespace dream_ui;

constexpr int kUnlockStage = 30;  // the unlock stage the refusal names
constexpr int kAdKind = 7;

// The main background that hosts panels: the registered one, else the scene's node of that name.
plat::Node* 背景节点(plat::Engine& engine) {
    if (plat::Node* n = 预制体::查找("背景"); n && !n->destroyed()) return n;
    plat::Node* n = engine.find("背景");
    return n && !n->destroyed() ? n : nullptr;
}

FuBenZaiRu* 打开的入口() {
    plat::Node* n = 预制体::查找("梦境副本进入");
    if (!n || n->destroyed()) return nullptr;
    return n->getComponent<FuBenZaiRu>();
}

}  // namespace

// ---- registration -------------------------------------------------------------------------------------

void 注册梦境(plat::Engine& engine) {
    engine.registerTemplate("梦境副本", [](plat::Node& parent) -> plat::Node& {
        plat::Node& n = parent.addChild("FuBen");
        FuBen::创建(n);
        return n;
    });
    engine.registerTemplate("梦境副本进入", [](plat::Node& parent) -> plat::Node& {
        plat::Node& n = parent.addChild("FuBenZaiRu");
        FuBenZaiRu::创建(n);
        return n;
    });
    engine.registerTemplate("查看技能宝物", [](plat::Node& parent) -> plat::Node& {
        plat::Node& n = parent.addChild("ChaKan");
        ChaKan::创建(n);
        return n;
    });
    engine.registerScene(kDreamScene, [](plat::Node& root) {
        // This scene holds nothing but a run carried across from the main scene.
        全局梦境副本::是否跨场景 = true;
        // The run's 存档预制体: the save component that loads the file the entry panel wrote and writes it
        // again when the run ends.
        plat::Node& save = root.addChild("存档预制体");
        save.addComponent<savs>();
        FuBen& run = FuBen::创建(root.addChild("FuBen"));
        run.存档预制体 = &save;
    });
}

void 梦境入口(plat::Node& 背景) {
    if (!预制体::查找("背景")) 预制体::注册("背景", &背景);
    // Left of the equipment button, in the row of buttons under the boss's health bar.
    plat::Engine& engine = 背景.engine();
    按钮(
        背景, "载入梦境副本", {40, 1024, 300, 88}, "梦境副本", [&engine] { 载入梦境副本(engine); },
        colour::kViolet, 36);
}

void 载入梦境副本(plat::Engine& engine) {
    const 基础& r = *全局数据::数据;
    if (r.通关最大关卡数 < kUnlockStage) {
        if (TXTwenben::instance) TXTwenben::instance->提示文本("梦境副本暂未解锁，通关30关解锁梦境副本！", 1);
        return;
    }
    if (打开的入口()) return;  // already open: a second tap changes nothing
    plat::Node* host = 背景节点(engine);
    if (!host) return;
    plat::Node* panel = engine.instantiate("梦境副本进入", *host);
    if (!panel) return;
    预制体::注册("梦境副本进入", panel);
    // The run's template: a run is made from it when the panel enters.
    预制体::注册("梦境副本", nullptr);
}

void 梦境通关广告奖励(plat::Engine&) {
    FuBenZaiRu::广告ID = 0;
    if (!全局数据::数据) return;
    全局数据::数据->梦境副本是否通关 = true;
    // The panel may have been closed while the ad played.
    if (FuBenZaiRu* panel = 打开的入口()) {
        panel->刷新UI();
        panel->文本内容提示("副本已变为通关状态，你可以进行扫荡了。");
    }
}

// ---- panel --------------------------------------------------------------------------------------------

FuBenZaiRu& FuBenZaiRu::创建(plat::Node& root) {
    root.setRect({0, 0, 1080, 1920});
    root.addImage().setColor(plat::ui::palette::kShade);
    root.addDisplayGroup().setBlocksInput(true);
    FuBenZaiRu& p = root.addComponent<FuBenZaiRu>();
    plat::Node& box = ui::panel(root, "面板", {70, 300, 940, 1320}, colour::kPanel);
    文本(box, "标题", {0, 30, 940, 80}, "梦境副本", 56, plat::Align::Center, colour::kGold);
    按钮(
        box, "关闭页面", {800, 24, 110, 90}, "关闭", [&p] { p.关闭页面(); }, plat::ui::palette::kDanger, 30);

    // A finger's gap below the close button's fingertip, on a 9:16 phone too.
    plat::Node& intro = ui::panel(box, "介绍", {40, 160, 860, 310}, {24, 20, 48, 255});
    文本(intro, "介绍文本", {24, 12, 790, 286},
         "梦境之中，一位无名英雄独自前行。每层梦境是一张地图：战斗、商店、奇遇与休息，一路向上直到首领。"
         "连续击败六层首领即为通关，通关后当日可直接扫荡领取奖励。",
         30, plat::Align::Left, colour::kText);
    plat::Node& bar = ui::panel(intro, "滑动条", {826, 12, 20, 286}, {60, 52, 104, 255});
    p.滑动条 = &bar.addScrollbar();

    p.梦境副本进入次数 = &文本(box, "梦境副本进入次数", {60, 490, 820, 56}, "", 36);
    p.当前通关最大关卡文本 = &文本(box, "当前通关最大关卡文本", {60, 556, 820, 56}, "", 36);
    p.梦境副本是否通关 = &文本(box, "梦境副本是否通关", {60, 622, 820, 56}, "", 36);

    plat::Node& toggle = ui::panel(box, "卡死选中", {60, 700, 72, 72}, {236, 236, 250, 255});
    p.卡死选中 = &toggle.addToggle();
    文本(box, "卡死选中说明", {150, 700, 740, 72}, "在独立场景中运行（卡顿时可开启）", 32, plat::Align::Left,
         colour::kDim);

    p.文本提示 = &文本(box, "文本提示", {40, 800, 860, 110}, "", 34, plat::Align::Center, colour::kGold);
    按钮(
        box, "进入副本", {60, 930, 820, 120}, "进入副本", [&p] { p.进入副本(); }, colour::kViolet, 42);
    按钮(
        box, "扫荡副本", {60, 1080, 395, 120}, "扫荡", [&p] { p.扫荡副本(); }, plat::ui::palette::kButton,
        38);
    按钮(
        box, "看广告过关", {485, 1080, 395, 120}, "看广告通关", [&p] { p.看广告过关(); },
        plat::ui::palette::kButtonAlt, 38);
    return p;
}

void FuBenZaiRu::start() {
    if (滑动条) 滑动条->setValue(1);
    刷新UI();
}

void FuBenZaiRu::刷新UI() {
    const 基础& r = *全局数据::数据;
    梦境副本进入次数->setText("梦境副本进入次数:" + std::to_string(r.梦境副本进入次数));
    当前通关最大关卡文本->setText("当前最大通关关卡:" + std::to_string(r.通关最大关卡数));
    梦境副本是否通关->setText(r.梦境副本是否通关 ? "今日是否通关:是" : "今日是否通关:否");
}

void FuBenZaiRu::文本内容提示(const std::string& text) {
    文本提示->setText(text);
}

void FuBenZaiRu::关闭自身() {
    node().destroy();
    预制体::移除("梦境副本进入");
}

void FuBenZaiRu::进入副本() {
    if (全局数据::数据->梦境副本进入次数 <= 0) {
        文本提示->setText("副本进入次数不足！进入失败。");
        return;
    }
    if (卡死选中 && 卡死选中->isOn()) {
        存档();
        关闭自身();
        预制体::移除("梦境副本");
        全局梦境副本::是否跨场景 = true;
        engine().loadScene(kDreamScene);
        return;
    }
    plat::Engine& e = engine();
    plat::Node* host = 背景节点(e);
    if (!host) host = node().parent();
    关闭自身();
    if (!host) return;
    plat::Node* run = e.instantiate("梦境副本", *host);
    if (!run) return;
    预制体::注册("梦境副本", run);
}

void FuBenZaiRu::扫荡副本() {
    基础& r = *全局数据::数据;
    if (r.梦境副本进入次数 <= 0) {
        文本提示->setText("副本进入次数不足！扫荡失败！");
        刷新UI();
        return;
    }
    if (!r.梦境副本是否通关) {
        文本提示->setText("今日尚未通关！扫荡失败！");
        刷新UI();
        return;
    }
    r.梦境副本进入次数 -= 1;
    发放通关奖励(r);
    文本提示->setText("扫荡成功！");
    刷新UI();
}

void FuBenZaiRu::看广告过关() {
    if (全局数据::数据->梦境副本是否通关) {
        文本提示->setText("梦境副本已是通关状态，无需观看广告！");
        return;
    }
    auto ads = engine().services().ads;
    if (!ads) return;
    广告ID = kAdKind;
    plat::Engine& e = engine();
    // The reward may arrive after this panel has closed: it goes through the engine, not the panel.
    ads->show(std::to_string(kAdKind), [&e](bool valid) {
        if (FuBenZaiRu::广告ID != kAdKind) return;
        if (valid)
            梦境通关广告奖励(e);
        else
            plat::log().info("dream pass ad ended without a reward");
    });
}

bool FuBenZaiRu::存档() {
    std::string error;
    if (写入存档(engine().storage(), *全局数据::数据, &error)) return true;
    plat::log().error("writing the save before the dream scene failed: {}", error);
    return false;
}

void FuBenZaiRu::关闭页面() {
    关闭自身();
    预制体::移除("梦境副本");
}

}  // namespace game
