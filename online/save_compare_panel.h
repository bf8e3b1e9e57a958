#pragma once
// Two records side by side before one replaces the other: best stage, 周目, gold, heroes and when each
// was saved, a warning when the incoming one is behind, and the player's choice. The import of a save
// text and both directions of the cloud save open the same panel; it closes itself on either answer.
#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/ref.h"
#include "state/record.h"

namespace plat {
class Node;
class Text;
}  // namespace plat

namespace game {

class 存档对比 : public plat::Component {
  public:
    struct 内容 {
        std::string 标题;      // what is about to happen, "导入存档"
        std::string 左标题;    // the record kept now, "本机存档"
        std::string 右标题;    // the one that would replace it
        std::string 警告;      // empty: no warning line
        std::string 说明;      // what confirming does
        std::string 确定文字;  // the confirm button's caption
    };

    // Opens the panel over everything under `parent`; its root node is named "存档对比". `确定` runs
    // after the panel has begun to close; so does `取消`, when given.
    static 存档对比& 打开(plat::Node& parent, const 基础& 左, const 基础& 右, const 内容& c,
                          std::function<void()> 确定, std::function<void()> 取消 = {});

    void 确定替换();
    void 取消();

  private:
    std::function<void()> 确定_, 取消_;
};

// The panel's texts for `incoming` (named `incomingName`) replacing the copy kept at `keptPlace` ("本机",
// "云端") by `verb` ("导入", "下载", "上传"): the kept one on the left, a warning when `incoming` is
// behind it, and whether the kept one then stays among the earlier saves.
存档对比::内容 替换说明(const 基础& incoming, const std::string& incomingName, const 基础& kept,
                        const std::string& keptPlace, const std::string& verb, bool keptStays);

}  // namespace game
