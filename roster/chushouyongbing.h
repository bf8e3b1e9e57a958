#pragma once
// Roster management: the dismissal dialog `chushouyongbing`, which shows and pays the refund of one
// hero, the buttons of the roster rows (dismissal request and line toggle), and the rename dialog `改名`
// the upgrade panel opens.
#include <string>

#include "platform/component.h"
#include "platform/ref.h"
#include "roster/hero_ref.h"

namespace plat {
class DisplayGroup;
class Engine;
class Node;
class InputField;
class Text;
}  // namespace plat

namespace game {

class chushouyongbing : public plat::Component {
  public:
    static inline chushouyongbing* instance = nullptr;

    int 角色 = -1;  // roster index being dismissed, -1 while idle
    角色引用 引用;  // that hero, looked up again on confirming

    plat::Ref<plat::Text> 技能秘典;          // meat refund line
    plat::Ref<plat::Text> 获得的技能丹文本;  // skill-pill refund line
    plat::Ref<plat::Text> 兽肉;              // current meat
    plat::Ref<plat::Text> 角色名;
    plat::Ref<plat::DisplayGroup> 角色总览;  // the roster overview's touch blocker

    // Builds the dialog (hidden) under `parent`; its root node is named "chushouyongbing".
    static chushouyongbing& 创建(plat::Node& parent);

    void awake() override;
    void update(float dt) override;
    void onDestroy() override;

    // Opens the dialog for the hero at roster index i.
    void 出售(int i);
    void quedingchushou();
    void quxiaochushou();

    // A roster card's dismissal request: refused with a tip for a locked hero; nothing for the main
    // hero or a row without a hero.
    static void 请求出售(int 当前角色);

  private:
    void 空闲();
};

// Binds the roster rows' buttons once the whole scene stands: the dismissal request and the line
// toggle of every card, none for the main hero's card, and the overview as the dialog's touch blocker.
// Lives on a node of its own that stays active, as the dialog itself starts hidden.
class 角色总览绑定 : public plat::Component {
  public:
    void awake() override;
    void start() override;
    void onDestroy() override;
};

class 改名 : public plat::Component {
  public:
    static constexpr const char* k模板 = "改名";
    // Names of at most this many UTF-16 units are taken.
    static constexpr int k最长 = 4;

    int 角色下标 = -1;
    角色引用 引用;
    plat::Ref<plat::InputField> 角色名文本;

    // Builds the dialog for the hero on the upgrade panel (选中的角色::数组下标).
    static 改名& 创建(plat::Node& parent);
    static void 注册模板(plat::Engine& engine);

    void 确定改名();
    void 取消改名();

    // Whether a text can be a hero's name: valid UTF-8 of 1 to k最长 UTF-16 units.
    static bool 可用名字(const std::string& text);
};

}  // namespace game
