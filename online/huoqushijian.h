#pragma once
// The time component `获取时间` on the save component's node of the main scene: it asks the time
// service once per scene start and, when the answer comes, performs the daily reset and pays the
// offline reward, shown on the panel `离线奖励`. While the game runs it keeps the presence time up,
// takes the back key (twice within two seconds quits) and saves and quits on request.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/datetime.h"
#include "platform/ref.h"
#include "state/registries.h"

namespace plat {
class Node;
class Text;
struct HttpResponse;
}  // namespace plat

namespace game {

class 离线奖励 : public plat::Component {
  public:
    static inline 离线奖励* instance = nullptr;

    plat::Ref<plat::Text> 离线时间文本;
    std::array<plat::Ref<plat::Text>, 7> 离线数据文本{};
    plat::Ref<plat::Text> 离线收获文本;  // the report of what the absence brought
    plat::Ref<plat::Node> canvas;        // the main background the panel sits on

    // Builds the panel (hidden) under the main background; its root node is named "离线奖励".
    static 离线奖励& 创建(plat::Node& 背景);

    void awake() override;
    void onDestroy() override;

    void 离线奖励显示(const std::string& 离线的时间, const std::array<std::string, 7>& 离线的金币);
    void 关闭按钮();
};

class 获取时间 : public plat::Component {
  public:
    static inline 获取时间* instance = nullptr;

    bool 离线奖励是否获取 = false;
    std::array<std::string, 7> 传递的数据;
    plat::Ref<离线奖励> 离线奖励面板;
    bool IsTiming = false;
    float CountDown = 0;

    static inline const std::string k失败文字 = "联网时间获取失败！请检查网络。";

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void update(float dt) override;
    void onDestroy() override;

    // The time query; its answer is handled on the main thread by 收到时间.
    void Get();
    void 收到时间(const plat::HttpResponse& reply);
    static 时间参数 时间对比(plat::DateTime 离线时间, plat::DateTime 当前时间);

    // Bulk skills of an absence: the hero at 角色下标 made 攻击次数 hits.
    void 离线技能(int 攻击次数, int 角色下标);
    void 技能触发(int 数组下标, int 技能编号, double 伤害, int 技能等级, int 攻击次数);

    // Saves through the save component on the same node.
    bool 存档();
    void 退出游戏();

    // Whether the time service has answered (or failed) in this run.
    bool 已应答() const { return 在场 != 在场依据::等待; }

  private:
    // Where the presence time comes from: nothing until the query answered, then the network time
    // carried on by the loop, or the device clock when the query failed. One base either way: UTC+8.
    enum class 在场依据 { 等待, 网络, 设备 };
    plat::DateTime 当前时间() const;
    void 失败();
    void 发放离线奖励(plat::DateTime N);

    在场依据 在场 = 在场依据::等待;
    plat::DateTime 网络基准;
    double 基准秒 = 0;  // loop seconds when the network time arrived
    std::shared_ptr<bool> 存活_ = std::make_shared<bool>(true);
};

}  // namespace game
