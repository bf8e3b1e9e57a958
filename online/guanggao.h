#pragma once
// Rewarded videos and the diamond shop. The ad player `广告播放器` is the one confirm dialog for every
// kind of ad: a caller names the kind, the player confirms, the advertising service plays a video, and
// only a reward the service reports as valid grants that kind's goods, each grant checking again that
// it is still due. The diamond-ad panel `广告` shows today's diamond ads, their cooldown and reward, and
// carries the diamond shop.
#include <array>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Button;
class Node;
class Text;
}  // namespace plat

namespace game {

struct 基础;

// Ad kinds.
inline constexpr int k钻石广告 = 1;
inline constexpr int k自动点击广告 = 6;
inline constexpr int k梦境通关广告 = 7;

// Diamonds of the next diamond ad: (rewards today + best stage / 10) × 2 + 20.
int 钻石广告奖励(const 基础& r);
// Whether a diamond ad may be watched now: the cooldown has run out and fewer than ten were watched today.
bool 钻石广告可看(const 基础& r);

// The diamond shop's two hours of earnings: gold for every hero of the roster and chaos qi for the six
// spirit arrays, with the bonus totals in force.
void 两小时收益(基础& r);

class 广告播放器 : public plat::Component {
  public:
    static inline 广告播放器* instance = nullptr;

    int 广告ID = 0;                      // the kind waiting for its reward, 0 for none
    plat::Ref<plat::Node> 广告确定界面;  // the confirm dialog

    // Builds the player (its dialog hidden) under the main background; the root is "广告播放器".
    static 广告播放器& 创建(plat::Node& 背景);

    void awake() override;
    void onDestroy() override;

    void 播放广告(int ID);
    void 确定观看();
    void 关闭按钮();
    // The goods of 广告ID; then 广告ID is 0.
    void 广告奖励获取();
    // The goods of the kind whose video was watched. A dialog opened since then keeps its own kind
    // waiting; the watched kind, if still waiting, is cleared.
    void 广告奖励获取(int 观看的广告ID);

  private:
    std::shared_ptr<bool> 存活_ = std::make_shared<bool>(true);
};

class 广告 : public plat::Component {
  public:
    static inline 广告* instance = nullptr;

    int 广告类型 = 0;  // the panel's own ad kind, set by 显示按钮
    plat::Ref<plat::Button> 观看按钮;
    plat::Ref<plat::Text> 观看按钮文本;
    plat::Ref<plat::Text> 广告描述;
    plat::Ref<plat::Text> 离线需要的钻石文本;
    plat::Ref<plat::Text> 英雄需要的钻石文本;
    plat::Ref<plat::Text> 装备需要的钻石文本;
    plat::Ref<plat::Text> 钻石文本;

    // Builds the panel (hidden) under the main background; its root node is named "广告".
    static 广告& 创建(plat::Node& 背景);

    void awake() override;
    void onDestroy() override;
    void fixedUpdate() override;

    void 显示按钮(int id);
    void 关闭按钮();
    void 确定观看();
    // The grant without a video, for kind 1 only (limits checked as for any grant).
    void 观看广告();
    // The watch button: a diamond ad through the ad player.
    void 播放钻石广告();
    void 钻石购买(int id);
    void 刷新();
};

}  // namespace game
