#pragma once
// The skill and treasure viewer of a dream run: a list of the dream hero's skills with their levels,
// or of the treasures owned, one row each.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Scrollbar;
class Text;
}  // namespace plat

namespace game {

struct 副本角色;

class ChaKan : public plat::Component {
  public:
    plat::Ref<plat::Node> 父物体;    // parent of the rows
    plat::Ref<plat::Node> 起始位置;  // marks the first row's place
    bool 是否载入 = false;
    std::vector<plat::Ref<plat::Node>> 显示的预制体;
    plat::Ref<plat::Scrollbar> 滑动条;

    // Builds the viewer under `root` (its own node "ChaKan").
    static ChaKan& 创建(plat::Node& root);

    void 读取角色技能(const 副本角色& 角色);
    void 读取角色宝物(const 副本角色& 角色);
    void 退出();

  private:
    void 清空();
    void 添加(const std::string& 名称, const std::string& 描述, const std::string& 等级);
    void 滚动(float value);
    plat::Ref<plat::Text> 标题_;
    plat::Ref<plat::Text> 空列表_;
};

class ChaKanAssts : public plat::Component {
  public:
    plat::Ref<plat::Text> 技能名称文本;
    plat::Ref<plat::Text> 技能描述文本;
    plat::Ref<plat::Text> 技能等级文本;
    std::string 技能名称;
    std::string 技能描述;
    std::string 技能等级;

    void start() override;
};

}  // namespace game
