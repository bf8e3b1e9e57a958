#include "online/cundang.h"
#include "online/gifts.h"
#include "online/guanggao.h"
#include "online/huoqushijian.h"
#include "online/online.h"
#include "platform/engine.h"
#include "platform/node.h"
#include "platform/ui.h"

namespace game {

namespace {

// Opens a page that exists only while open; a second tap while it is open does nothing.
void 打开页面(plat::Node& 背景, const char* 模板) {
    for (auto& ch : 背景.children())
        if (ch->name() == 模板 && !ch->destroyed()) return;
    背景.engine().instantiate(模板, 背景);
}

}  // namespace

void 在线入口(plat::Node& 背景, plat::Node& 存档节点) {
    namespace ui = plat::ui;
    plat::Engine& engine = 背景.engine();
    CDKudp::注册模板(engine);
    libao::注册模板(engine);
    // The buttons first, so that every screen opened later covers them.
    struct 入口 {
        const char* 名称;
        const char* 文字;
        float x, y;
        std::function<void()> 打开;
    };
    const 入口 buttons[] = {
        {"显示云存档", "云存档", 920, 668,
         [] {
             if (cundang::instance) cundang::instance->显示();
         }},
        {"显示商城", "商城", 920, 774,
         [] {
             if (广告::instance) 广告::instance->显示按钮(k钻石广告);
         }},
        {"显示礼包码", "礼包码", 20, 774, [&背景] { 打开页面(背景, CDKudp::k模板); }},
        {"显示礼包", "礼包", 20, 880, [&背景] { 打开页面(背景, libao::k模板); }},
    };
    for (const 入口& e : buttons)
        ui::button(背景, e.名称, {e.x, e.y, 140, 96}, e.文字, e.打开, ui::palette::kButtonAlt, 32);

    离线奖励& panel = 离线奖励::创建(背景);
    cundang::创建(背景);
    广告::创建(背景);
    广告播放器::创建(背景);
    获取时间& time = 存档节点.addComponent<获取时间>();
    time.离线奖励面板 = &panel;
}

}  // namespace game
