#include "shell/scenes.h"

#include "battle/reincarnation.h"
#include "battle/tip_text.h"
#include "battle/undo.h"
#include "battle/zhandou.h"
#include "dream/dream.h"
#include "equipment/zhuangbei.h"
#include "growth/chaos_qi.h"
#include "growth/danyao.h"
#include "growth/liandan.h"
#include "growth/lianyao.h"
#include "growth/qiwu.h"
#include "growth/shengji.h"
#include "online/online.h"
#include "platform/node.h"
#include "platform/ui.h"
#include "roster/chushouyongbing.h"
#include "roster/yongbing.h"
#include "shell/display_settings.h"
#include "shell/guidance.h"
#include "shell/guide.h"
#include "shell/main_menu.h"
#include "shell/main_screen.h"
#include "state/savs.h"
#include "trial/lizhan.h"
#include "trial/zairu.h"

namespace game {
namespace {

// The tip line every screen reports through; above the screens so a tip is never covered.
plat::Node& addTipLine(plat::Node& root) {
    plat::Node& n = root.addChild("文本提示文本");
    n.setRect({0, 1480, 1080, 110});
    plat::Text& t = n.addText();
    t.setFontSize(30);
    t.setColor({255, 255, 0, 255});
    n.addComponent<TXTwenben>();
    chexiao::创建(n);
    return n;
}

// The screens and templates the menu and the tabs open. The subsystems' entry functions build the same
// with a temporary button each; here the menu is the way in, so the screens are built without them.
void 各页面(plat::Node& 背景) {
    plat::Engine& engine = 背景.engine();
    zhuangbei::创建界面(背景);
    yongbing::注册模板(engine);
    改名::注册模板(engine);
    yongbing::创建(背景);
    chushouyongbing::创建(背景);
    plat::ui::box(背景, "角色总览绑定", {0, 0, 0, 0}).addComponent<角色总览绑定>();
    danyao::注册模板(engine);
    混沌之气::创建(背景);
    炼丹::注册模板(engine);
    LianYao::注册模板(engine);
    QiWu::注册模板(engine);
    ZaiRu::注册模板(engine);
    LiZhan::注册模板(engine);
}

// The online parts' entries join the side menu's columns (main_menu.cpp): the gift-code page in the
// left's third row, gift packs and the shop in the right's second, the cloud save in its third.
void 收编在线入口(plat::Node& 背景, annniu& menu, plat::Node& bar) {
    struct 位置 {
        const char* 名称;
        plat::Rect 矩形;
    };
    const 位置 places[] = {
        {"显示礼包码", {16, 640, 140, 96}},
        {"显示礼包", {924, 488, 140, 96}},
        {"显示商城", {760, 488, 140, 96}},
        {"显示云存档", {924, 640, 140, 96}},
    };
    for (const 位置& p : places) {
        plat::Node* n = 背景.find(p.名称);
        if (!n) continue;
        n->setRect(p.矩形);
        if (plat::Node* t = n->find("文本")) {
            t->setRect({0, 0, p.矩形.w, p.矩形.h});
            if (t->text()) t->text()->setFontSize(32);
        }
        // Under the bar, with the menu's own buttons, so that the screens opened later cover them.
        n->setSiblingIndex(bar.siblingIndex());
        menu.菜单节点.push_back(n);
    }
}

// Start-up order is creation order: the record first, then the tip line, then the screens.
void buildMainScene(plat::Node& root) {
    plat::Node& save = root.addChild("存档组件");
    save.addComponent<savs>();
    plat::Node& tip = addTipLine(root);
    zhujiemian& screen = zhujiemian::创建(root.addChild("背景"));
    plat::Node& bg = screen.node();
    zhandou& battle = zhandou::创建(bg);  // the battle screen, under the later screens
    // The save component puts the boss picture of a later load on the battle.
    if (savs* s = root.getComponentInChildren<savs>()) s->BOSS图像 = battle.BOSS图像;
    // The menu and the tab bar over the battle; every page and dialog comes after them.
    annniu& menu = annniu::创建(bg);
    底部按钮& bar = 底部按钮::创建(bg, menu.菜单节点);
    各页面(bg);
    在线入口(bg, save);
    收编在线入口(bg, menu, bar.node());
    for (plat::Node* n : menu.菜单节点)
        if (!n->displayGroup()) bar.角色界面附属.push_back(&n->addDisplayGroup());
    // The upgrade panel covers the screens built before it; the reincarnation button asks first.
    shengji::创建(bg);
    接入轮回();
    引导标记::创建(bg);
    // The first-run tutorial over everything of the background; gone at once once it is finished.
    矩形引导::创建(bg);
    // Created early so it starts early, drawn last so no screen covers it.
    tip.setSiblingIndex(int(root.children().size()) - 1);
}

}  // namespace

void registerScenes(plat::Engine& engine) {
    应用显示设置(engine);
    engine.registerScene(kMainScene, buildMainScene);
    注册载入场景(engine);
    注册梦境(engine);
}

std::vector<std::string> sceneNames() {
    return {kLaunchScene, kMainScene, kDreamScene};
}

void saveAndQuit(plat::Engine& engine) {
    if (savs* s = engine.root().getComponentInChildren<savs>(); s && s->alive()) s->存档();
    engine.quit();
}

}  // namespace game
