#pragma once
// The sacrifice panel `祭献经验`: one hero's attack-speed experience given up for clear qi (清源之气), a
// thousand at a time or all of it. Opened from the upgrade panel for the hero shown there.
#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Node;
class Text;
}  // namespace plat

namespace game {

class 祭献经验 : public plat::Component {
  public:
    int 角色下标 = -1;

    plat::Ref<plat::Text> 角色名;
    plat::Ref<plat::Text> 等级;
    plat::Ref<plat::Text> 成长值;
    plat::Ref<plat::Text> 攻击速度;
    plat::Ref<plat::Text> 可用攻速经验;

    // Builds the panel for the hero at `角色下标` under `parent` and fills its texts.
    static 祭献经验& 创建(plat::Node& parent, int 角色下标);

    void 祭献一千经验();
    void 祭献全部经验();
    void 退出();

  private:
    void 显示经验();
};

}  // namespace game
