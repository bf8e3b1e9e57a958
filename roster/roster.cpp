/*
 * Registers the card and dialog templates, then adds the nodes under one parent; the entry button
 * looks up the panel's instance at each click, so it can be built before the panel exists.
 */
#include "roster/roster.h"

#include "platform/engine.h"
#include "platform/ui.h"
#include "roster/chushouyongbing.h"
#include "roster/yongbing.h"

namespace game {

void 名册入口(plat::Node& 背景) {
    plat::Engine& engine = 背景.engine();
    yongbing::注册模板(engine);
    改名::注册模板(engine);
    // Before the screens, so that an open screen covers it.
    plat::ui::button(
        背景, "显示招募", {920, 350, 140, 96}, "招募",
        [] {
            if (yongbing::instance) yongbing::instance->显示();
        },
        plat::ui::palette::kButtonAlt, 36);
    yongbing::创建(背景);
    chushouyongbing::创建(背景);
    plat::ui::box(背景, "角色总览绑定", {0, 0, 0, 0}).addComponent<角色总览绑定>();
}

}  // namespace game
