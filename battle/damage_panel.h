#pragma once
// The damage-per-second panel `shanghaijisuan`: the battle's damage tally, largest first, each row's
// damage over the seconds counted since the tally was cleared.
#include <string>
#include <vector>

#include "battle/number_cache.h"
#include "platform/component.h"
#include "platform/ref.h"
#include "state/registries.h"

namespace plat {
class Engine;
class Node;
class Text;
}  // namespace plat

namespace game {

class shanghaijisuan : public plat::Component {
  public:
    // The template the panel is made from, and the builder that registers it.
    static constexpr const char* k模板 = "伤害显示面板";
    static void 注册模板(plat::Engine& engine);

    float 时间 = 0;  // a 0 to 1 second counter
    plat::Ref<plat::Text> 伤害文本;

    void fixedUpdate() override;

    void 刷新伤害();
    void 清空伤害();
    void 关闭面板();

  private:
    // Builds the text from the figures of the last step: at once while the web view watches, else
    // when it is read.
    void 显示文本();

    // What each row shows; the text is rebuilt only when a row reads differently.
    struct 行 {
        std::string 名字;
        数值文本缓存 每秒;
        double 值 = 0;  // damage per second at the last step
    };
    std::vector<行> 已显示_;
    bool 已显示过_ = false;
    bool 名单变了_ = true;
    bool 绑定_ =
        false;  // the text knows its builder  // rows came, went or changed names since the text was built
};

}  // namespace game
