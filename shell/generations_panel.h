#pragma once
// The list of earlier saves behind the settings panel: one row per generation, newest first, each with
// its time and stage; restoring one asks first, says what will happen, then reloads the main scene on
// the restored record.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "state/save_generations.h"

namespace game {

class 存档备份 : public plat::Component {
  public:
    static constexpr const char* k模板 = "存档备份面板";
    static constexpr int k最多行数 = 12;
    // Registers the panel's template; the panel's root node is named "存档备份".
    static void 注册模板(plat::Engine& engine);

    void start() override;
    // Fills the rows from the folder as it is now.
    void 刷新();
    // Opens the confirmation for row i.
    void 选择(int i);
    // Shows the next older (+1) or newer (-1) page of rows, when the game keeps more than a page holds.
    void 翻页(int by);
    void 确定恢复();
    void 取消();
    void 关闭按钮();

  private:
    plat::NodeRef 卡片_;
    plat::NodeRef 确认_;
    std::vector<SaveGeneration> 列表_;
    int 选中_ = -1;
    int 页_ = 0;
};

}  // namespace game
