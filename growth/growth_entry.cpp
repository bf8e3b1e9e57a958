#include "growth/chaos_qi.h"
#include "growth/danyao.h"
#include "growth/growth.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

void 成长入口(plat::Node& 背景) {
    namespace ui = plat::ui;
    danyao::注册模板(背景.engine());
    // Beside the boss, below the recruit button, before the screens so that an open screen covers them.
    ui::button(
        背景, "显示丹药", {920, 456, 140, 96}, "丹药",
        [&背景] {
            for (auto& ch : 背景.children())
                if (ch->name() == danyao::k模板 && !ch->destroyed()) return;
            背景.engine().instantiate(danyao::k模板, 背景);
        },
        ui::palette::kButtonAlt, 36);
    ui::button(
        背景, "显示混沌之气", {920, 562, 140, 96}, "聚灵阵",
        [] {
            if (混沌之气::instance) 混沌之气::instance->显示();
        },
        ui::palette::kButtonAlt, 32);
    混沌之气::创建(背景);
}

}  // namespace game
