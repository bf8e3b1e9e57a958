#pragma once
// Taking a save to another device and back, behind the settings panel: the current save as one line of
// text to copy (or a file to download, in the browser), and a field to paste such a text into (or a
// file to choose). An imported save passes the checks a load does, is shown beside the current one, and
// replaces it only on the player's word; the replaced one stays among the earlier saves.
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class InputField;
class Text;
}  // namespace plat

namespace game {

class 导出导入 : public plat::Component {
  public:
    static constexpr const char* k模板 = "导出导入面板";
    // The longest text the import field keeps, in UTF-16 units: a save far past any real one.
    static constexpr int k导入上限 = 1 << 20;
    // Registers the panel's template; the panel's root node is named "导出导入".
    static void 注册模板(plat::Engine& engine);

    plat::Ref<plat::InputField> 导出文本;
    plat::Ref<plat::InputField> 导入文本;
    plat::Ref<plat::Text> 提示;

    void start() override;
    // Fills the export field from the live record, as the save file would hold it now.
    void 刷新导出();
    // Checks the pasted text and, when it holds a save, opens the comparison.
    void 导入();
    // The browser turns these into a copy, a download and a file picker; here they only say so.
    void 复制存档文本();
    void 下载存档文件();
    void 选择存档文件();
    void 关闭按钮();

  private:
    void 说(const std::string& text);
    void 确定导入(const std::string& bytes);
    std::string 导出_;  // what the export field shows, put back when it is edited
};

}  // namespace game
