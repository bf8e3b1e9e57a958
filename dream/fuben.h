#pragma once
// The dream run controller: the root of one run. It owns the dream hero, the stage counters and the
// run's panels, keeps the hero panel current, and carries the operations the other screens of the run
// call on the hero: level-up, gaining a skill or a starting treasure, and leaving the run.
#include <string>

#include "dream/catalogue.h"
#include "platform/component.h"
#include "platform/node.h"
#include "platform/ref.h"

namespace plat {
class Random;
class Text;
}  // namespace plat

namespace game {

class Yuan;

class FuBen : public plat::Component {
  public:
    static inline FuBen* instance = nullptr;

    plat::Ref<plat::Text> 角色名文本;
    plat::Ref<plat::Text> 等级文本;
    plat::Ref<plat::Text> 成长值文本;
    plat::Ref<plat::Text> 生命值文本;
    plat::Ref<plat::Text> 攻击力文本;
    plat::Ref<plat::Text> 防御力文本;
    plat::Ref<plat::Text> 攻击速度文本;
    plat::Ref<plat::Text> 魂力文本;
    plat::Ref<plat::Text> 当前大关卡文本;
    bool 事件触发中 = false;  // an event is open: map taps are ignored
    plat::Ref<plat::Node> 送宝物;
    plat::Ref<plat::Node> 休息事件;
    plat::Ref<plat::Node> 随机事件;
    plat::Ref<plat::Node> 战斗事件;
    plat::Ref<plat::Node> 商店事件;
    plat::Ref<plat::Node> 退出副本按钮事件;
    std::string 查看技能宝物;  // template name of the viewer
    plat::Ref<plat::Node> 地图;
    plat::Ref<plat::Node> 存档预制体;  // carries the save component used when leaving the separate scene
    plat::Ref<plat::Node> 查看技能界面;
    int 大关卡数 = 1;  // one map per big stage, 1 to 6
    int 小关卡数 = 0;  // nodes entered on this map
    int 总关卡数 = 0;  // nodes entered in the whole run: drives enemy strength
    副本角色 角色;

    // Builds the run's screen under `parent` (the run's own root node "FuBen").
    static FuBen& 创建(plat::Node& parent);

    void awake() override;
    void start() override;
    void onDestroy() override;

    void 梦境副本初始化();
    void 角色数据初始化();
    void 更新UI();
    void 宝物选择先发制人();
    void 宝物选择同归于尽();
    // Levels the dream hero up and writes the report into `报告` (when given).
    void 英雄升级(plat::Text* 报告);
    void 获得技能(int 技能类型, int 技能ID);
    void 中途退出副本();
    void 退出事件();
    void 查看技能();
    void 查看宝物();
    void 模拟获得宝物();

    Yuan* 地图组件() const;

  private:
    void 选择初始宝物(int 位置);
    void 打开查看(bool 技能);
};

// The level-up report and gains of one level for a hero, as 英雄升级 applies them.
std::string 英雄升级(副本角色& 角色);

// A treasure position in [3, 17) that the hero does not own yet, drawn uniformly among those left;
// -1 when the hero owns all of them (then nothing is drawn).
int 抽取未拥有宝物(plat::Random& random, const 副本角色& 角色);

// The hero panel's texts, as 更新UI writes them.
std::string 百分比绿字(const std::string& x);

}  // namespace game
