#pragma once
// The curio page `QiWu`: the six account-wide curios with their levels and effects, each raised by one
// level for one curio stone (the first five also while their button is held). The page has a message
// line of its own that keeps its text until the next use. Created on demand, closed by destroying itself.
#include <array>
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Node;
class Text;
}  // namespace plat

namespace game {

struct 基础;

inline constexpr int k奇物个数 = 6;
inline constexpr int k聚魂项链上限 = 100;  // curio 5, also clamped after every boss kill

// The name and description texts of curio i at level L.
std::string 奇物名称(int i, int L);
std::string 奇物描述(int i, int L);

enum class 奇物结果 { 成功, 奇物石不足, 已满级, 无此奇物 };
// One level of curio i for one stone. Curio 5 at its cap is refused before a stone is spent; an index
// outside 0..5 (or a level at the int range's end) does nothing.
奇物结果 奇物升级(基础& r, int i);

class QiWu : public plat::Component {
  public:
    static inline constexpr const char* k模板 = "QiWu";

    std::array<plat::Ref<plat::Text>, k奇物个数> 名称{};
    std::array<plat::Ref<plat::Text>, k奇物个数> 描述{};
    plat::Ref<plat::Text> 奇物石数量;
    plat::Ref<plat::Text> 消息;  // the page's own message line

    // Builds the page under `parent`; its root node is named "QiWu".
    static QiWu& 创建(plat::Node& parent);
    static void 注册模板(plat::Engine& engine);

    void start() override;

    void 刷新UI();
    void 升级(int i);
    void 退出();
};

}  // namespace game
