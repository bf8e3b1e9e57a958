#pragma once
// The log of the last absences, opened from the settings panel: one row per absence, newest first,
// with when the player came back, how long they were away and what it paid.
#include "platform/component.h"
#include "platform/ref.h"

namespace game {

class 离线记录面板 : public plat::Component {
  public:
    static constexpr const char* k模板 = "离线记录面板";
    static constexpr const char* k根名 = "离线记录";
    // Registers the panel's template; the panel's root node is named "离线记录".
    static void 注册模板(plat::Engine& engine);

    void start() override;
    // Fills the rows from the log file as it is now.
    void 刷新();
    void 关闭按钮();

  private:
    plat::NodeRef 卡片_;
};

}  // namespace game
