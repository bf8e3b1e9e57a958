#include "battle/tip_text.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "state/record.h"
#include "state/registries.h"
#include "trial/lizhan.h"
#include "trial/trial.h"
#include "trial/zairu.h"

namespace game {

namespace {

constexpr int k解锁关卡 = 35;

bool 打开着(const char* key) {
    plat::Node* n = 预制体::查找(key);
    return n && !n->destroyed() && n->parent();
}

}  // namespace

void 载入历战副本(plat::Node& 背景) {
    // The entry panel's own template key is a stand-in until a run replaces it; a run registers its panel.
    if (打开着("历战副本进入") || LiZhan::instance) return;
    if (全局数据::数据->通关最大关卡数 < k解锁关卡) {
        if (TXTwenben::instance)
            TXTwenben::instance->提示文本("历战副本暂未解锁，通关35关后解锁历战副本！", 1);
        return;
    }
    plat::Node* panel = 背景.engine().instantiate(ZaiRu::k模板, 背景);
    if (!panel) return;
    预制体::注册("历战副本进入", panel);
    // The battle's template: the engine builds it by name, so a hidden node inside the entry panel stands
    // for it in the dictionary and goes when the panel goes.
    plat::Node& tpl = panel->addChild("历战副本预制体");
    tpl.setActive(false);
    预制体::注册("历战副本", &tpl);
}

void 历战副本入口(plat::Node& 背景) {
    plat::Engine& engine = 背景.engine();
    ZaiRu::注册模板(engine);
    LiZhan::注册模板(engine);
    // Left of the boss, below the growth pages, before the screens so that an open screen covers it.
    plat::ui::button(
        背景, "载入历战副本", {20, 668, 140, 96}, "历战", [&背景] { 载入历战副本(背景); },
        plat::ui::palette::kButtonAlt, 36);
}

}  // namespace game
