#include "shell/guidance.h"

#include <string>
#include <string_view>

#include "growth/upgrade_rules.h"
#include "online/gifts.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "roster/recruit.h"
#include "shell/main_menu.h"
#include "state/record.h"
#include "state/registries.h"

namespace game {

namespace {

namespace ui = plat::ui;

constexpr double kRefreshSeconds = 0.5;
constexpr int kTutorialDone = 9;
constexpr plat::Color kDot{236, 64, 64, 255};
constexpr plat::Color kBadge{28, 24, 40, 235};
constexpr plat::Color kBadgeText{255, 209, 64, 255};

void 显示(plat::Node* n, bool on) {
    if (n && n->activeSelf() != on) n->setActive(on);
}

// A padlock with the stage beside the button, on the side towards the middle of the screen, clear of
// its caption and of its neighbours; a tab's sits over its top edge.
plat::Node& 锁徽章(plat::Node& button, int stage, bool tab) {
    const float w = 160, h = 46;
    const plat::Rect b = button.rect();
    const float x = tab ? (b.w - w) / 2 : b.x + b.w / 2 < 540 ? b.w - 8 : 8 - w;
    const float y = tab ? 2 - h / 2 : (b.h - h) / 2;
    plat::Node& badge = ui::panel(button, "锁", {x, y, w, h}, kBadge);
    ui::picture(badge, "图片", {6, 5, 36, 36}, "UI/lock", kBadgeText);
    ui::label(badge, "关卡", {44, 0, w - 50, h}, std::to_string(stage) + "关", 34, kBadgeText);
    badge.setActive(false);
    return badge;
}

}  // namespace

plat::Node& 红点(plat::Node& n, plat::Rect at) {
    plat::Node& dot = ui::picture(n, "红点", at, "UI/dot", kDot);
    dot.setActive(false);
    return dot;
}

引导标记& 引导标记::创建(plat::Node& 背景) {
    引导标记& g = 背景.addChild("引导标记").addComponent<引导标记>();
    const std::pair<const char*, int> gates[] = {
        {"载入梦境副本", k梦境解锁关卡},      {"载入炼丹副本", k炼丹解锁关卡},
        {"载入历战副本", k历战解锁关卡},      {"载入奇物界面", k奇物解锁关卡},
        {"底部按钮/英雄按钮", k英雄解锁关卡}, {"底部按钮/装备按钮", k装备解锁关卡},
    };
    for (const auto& [path, stage] : gates)
        if (plat::Node* b = 背景.find(path))
            g.锁_.push_back({&锁徽章(*b, stage, std::string_view(path).starts_with("底部按钮")), stage});
    auto corner = [](plat::Node& b) { return plat::Rect{b.rect().w - 22, -8, 30, 30}; };
    if (plat::Node* b = 背景.find("载入历战副本")) g.历战点_ = &红点(*b, corner(*b));
    if (plat::Node* b = 背景.find("载入梦境副本")) g.梦境点_ = &红点(*b, corner(*b));
    if (plat::Node* b = 背景.find("显示礼包")) g.礼包点_ = &红点(*b, corner(*b));
    if (plat::Node* b = 背景.find("底部按钮/英雄按钮")) g.招募点_ = &红点(*b, corner(*b));
    for (int i = 0;; ++i) {
        plat::Node* card = 背景.find("zhandou/角色列表/juese" + std::to_string(i) + "/升级");
        if (!card) break;
        g.行点_.push_back(&红点(*card, {2, 4, 20, 20}));  // left of the hero's name
    }
    return g;
}

void 引导标记::start() {
    repeat(0, kRefreshSeconds, [this] { 刷新(); });
}

void 引导标记::刷新() {
    const 基础* r = 全局数据::数据.get();
    if (!r) return;
    const bool after = r->新手教程 >= kTutorialDone;
    const int best = r->通关最大关卡数;
    for (const 锁& l : 锁_) 显示(l.徽章, after && best < l.关卡);
    显示(历战点_, after && best >= k历战解锁关卡 && r->历战副本进入次数 > 0);
    显示(梦境点_, after && best >= k梦境解锁关卡 && r->梦境副本进入次数 > 0);
    // A pack not yet claimed for free (one the record has never seen counts as unclaimed).
    bool pack = false;
    for (const 礼包定义& d : k礼包) {
        const 礼包* g = r->游戏礼包.find(d.名称);
        pack = pack || !g || !g->是否领取;
    }
    显示(礼包点_, after && pack);
    // Meat for one more hero, with room for one.
    显示(招募点_, after && best >= k英雄解锁关卡 && int(r->角色.size()) < k角色上限 &&
                      r->兽肉 >= 招募价格(r->招募等级));
    // A hero whose next attack level the gold pays now.
    for (size_t i = 0; i < 行点_.size(); ++i) {
        bool afford = false;
        if (after && i < r->角色.size()) {
            const 角色& h = r->角色[i];
            if (h.当前升级 == 0 && !h.升级次数.empty()) {
                const double price =
                    攻击力升级价格(0, h.升级次数[0], 升级增加攻击力(h), 全局属性加成::金币消耗减少);
                afford = price > 0 && r->金币 >= price;
            }
        }
        显示(行点_[i], afford);
    }
}

}  // namespace game
