/*
 * Registers the templates of the three growth pages and puts a column of buttons on the main
 * background that open them as its children.
 */
#include "growth/pages_entry.h"

#include "growth/liandan.h"
#include "growth/lianyao.h"
#include "growth/qiwu.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace game {

namespace {

// Finds an open page by name, which works because each page names its root after its template. A
// page already marked destroyed does not count, so it can be reopened while still listed.
void 打开页面(plat::Node& 背景, const char* 模板) {
    for (auto& ch : 背景.children())
        if (ch->name() == 模板 && !ch->destroyed()) return;
    背景.engine().instantiate(模板, 背景);
}

}  // namespace

void 养成页面入口(plat::Node& 背景) {
    namespace ui = plat::ui;
    plat::Engine& engine = 背景.engine();
    炼丹::注册模板(engine);
    LianYao::注册模板(engine);
    QiWu::注册模板(engine);
    // Left of the boss, before the screens so that an open screen covers them.
    struct 入口 {
        const char* 名称;
        const char* 文字;
        const char* 模板;
    };
    static constexpr 入口 k入口[] = {
        {"显示炼丹", "炼丹", 炼丹::k模板},
        {"显示炼妖", "炼妖", LianYao::k模板},
        {"显示奇物", "奇物", QiWu::k模板},
    };
    float y = 350;
    for (const 入口& e : k入口) {
        const char* tpl = e.模板;
        ui::button(
            背景, e.名称, {20, y, 140, 96}, e.文字, [&背景, tpl] { 打开页面(背景, tpl); },
            ui::palette::kButtonAlt, 36);
        // Button height 96 plus a gap of 10: the buttons start at 350, 456 and 562.
        y += 106;
    }
}

}  // namespace game
