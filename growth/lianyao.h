#pragma once
// The demon refining page `LianYao`: spirit essence spent on six lasting bonus lines, one level or a
// batch at a time, and on the ladder that unlocks the chaos-qi currencies of the upgrade panel. Created
// on demand, closed by destroying itself.
#include <array>

#include "growth/refining_rules.h"
#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Node;
class Text;
}  // namespace plat

namespace game {

class LianYao : public plat::Component {
  public:
    static inline constexpr const char* k模板 = "LianYao";

    plat::Ref<plat::Text> 精魄文本;
    // The six bonus lines in page order (elements 0, 1, 2, 3, 5, 6), then the ladder.
    std::array<plat::Ref<plat::Text>, k炼妖加成数> 加成文本{};
    plat::Ref<plat::Text> 解锁文本;

    // Builds the page under `parent`; its root node is named "LianYao".
    static LianYao& 创建(plat::Node& parent);
    static void 注册模板(plat::Engine& engine);

    void start() override;

    void 伤害加成升级();
    void 伤害加成升十级();
    void 金币加成升级();
    void 金币加成升十级();
    void 灵气获得加成升级();
    void 灵气获得加成升十级();
    void 金币消耗减少升级();
    void 金币消耗减少升十级();
    void 解锁升级英雄();
    void 轮回易伤保留升级();
    void 轮回易伤保留升十级();
    void 轮回混沌灵气保留升级();
    void 轮回混沌灵气保留升十级();
    void UI刷新();
    void 退出炼妖();

  private:
    void 升级(int 元素, bool 批量);
};

}  // namespace game
