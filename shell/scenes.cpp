#include "shell/scenes.h"

#include "battle/reincarnation.h"
#include "battle/tip_text.h"
#include "battle/zhandou.h"
#include "dream/dream.h"
#include "equipment/equipment.h"
#include "growth/growth.h"
#include "growth/pages_entry.h"
#include "growth/shengji.h"
#include "online/online.h"
#include "platform/node.h"
#include "roster/roster.h"
#include "shell/main_screen.h"
#include "state/savs.h"
#include "trial/trial.h"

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
    return n;
}

// Start-up order is creation order: the record first, then the tip line, then the screens.
void buildMainScene(plat::Node& root) {
    plat::Node& save = root.addChild("存档组件");
    save.addComponent<savs>();
    plat::Node& tip = addTipLine(root);
    zhujiemian& screen = zhujiemian::创建(root.addChild("背景"));
    // The save component puts the boss picture of a later load here.
    if (savs* s = root.getComponentInChildren<savs>()) s->BOSS图像 = screen.BOSS图像;
    zhandou::创建(screen.node());  // the battle screen, under the later screens
    装备入口(screen.node());
    名册入口(screen.node());
    成长入口(screen.node());
    养成页面入口(screen.node());
    梦境入口(screen.node());
    历战副本入口(screen.node());
    在线入口(screen.node(), save);
    // The upgrade panel covers the screens built before it; the reincarnation button asks first.
    shengji::创建(screen.node());
    接入轮回();
    // Created early so it starts early, drawn last so no screen covers it.
    tip.setSiblingIndex(int(root.children().size()) - 1);
}

}  // namespace

void registerScenes(plat::Engine& engine) {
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
