#pragma once
// The main screen's navigation: the side menu `annniu` that opens the feature panels behind their stage
// gates, the bottom tab bar `底部按钮` that switches the five main views, and the totals panel
// `jiacheng`. The confirmation dialog of the main screen is the battle's reward panel `功能性提示`.
#include <array>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "state/registries.h"

namespace plat {
class DisplayGroup;
class Engine;
class Node;
class Text;
class Toggle;
}  // namespace plat

namespace game {

// Best stage that opens each gated panel. The dream and alchemy refusals promise 30 and 25, and a
// player reads the promise, so those are the stages that open them.
inline constexpr int k梦境解锁关卡 = 30;
inline constexpr int k炼丹解锁关卡 = 25;
inline constexpr int k历战解锁关卡 = 35;
inline constexpr int k奇物解锁关卡 = 110;
inline constexpr int k英雄解锁关卡 = 5;
inline constexpr int k装备解锁关卡 = 10;

inline constexpr const char* k梦境未解锁 = "梦境副本暂未解锁，通关30关解锁梦境副本！";
inline constexpr const char* k炼丹未解锁 = "炼丹暂未解锁，通关25关后解锁炼丹功能！";
inline constexpr const char* k历战未解锁 = "历战副本暂未解锁，通关35关后解锁历战副本！";
inline constexpr const char* k奇物未解锁 = "奇物暂未解锁，通关110关后解锁奇物！";
inline constexpr const char* k英雄未解锁 = "英雄系统通关第五关后开启";
inline constexpr const char* k装备未解锁 = "装备系统通关第十关后开启";
inline constexpr const char* k自动点击已开启 = "自动点击已开启！";

// The hints the role tab writes, one drawn at random each time it is shown.
inline constexpr std::array<const char*, 4> k随机提示{
    "混沌灵气可用于提升角色等级，还有部分技能会造成灵气数量的伤害。",
    "大部分需要繁琐点击的按钮都可以长按持续使用哦！",
    "如果手机卡顿闪退可以在设置里开启低消耗模式哦！",
    "如果有任何问题可以加群联系群主解决。",
};

class annniu : public plat::Component {
  public:
    static inline annniu* instance = nullptr;

    plat::Ref<plat::Node> 背景;  // the main background: the parent of every panel the menu opens
    plat::Ref<plat::Node> 动效;  // its animation flag: whether the screens play feedback animations
    // Templates of the panels, by name.
    std::string 梦境副本进入预制体 = "梦境副本进入";
    std::string 梦境副本预制体 = "梦境副本";
    std::string 炼丹进入预制体;
    std::string 历战副本进入预制体;
    std::string 历战副本预制体;
    std::string 伤害显示面板;
    std::string 设置面板;
    std::string 总属性加成面板;
    std::string 礼包面板;
    std::string 炼妖面板;
    std::string 轮回界面;
    std::string 丹药界面;
    std::string 奇物界面;
    音频播放器 音乐;
    音频播放器 音效;

    // Builds the menu's buttons on the main background `背景` (the component goes on it too), registers
    // the templates of the settings and totals panels, and publishes the audio players.
    static annniu& 创建(plat::Node& 背景);

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

    void 载入梦境副本();
    void 载入炼丹副本();
    void 载入历战副本();
    void 载入奇物界面();
    void 载入伤害计算面板();
    void 载入设置面板();
    void 载入总属性加成面板();
    void 载入礼包面板();
    void 载入炼妖面板();
    void 载入丹药界面();
    void 自动点击();

    // The menu's own nodes, which belong to the role view of the bottom tabs.
    std::vector<plat::Ref<plat::Node>> 菜单节点;

  private:
    // Opens a panel from its template under the background, unless one of that root name is open.
    void 打开(const std::string& 模板, const std::string& 根名);
    bool 已应用低损耗_ = false;
    bool 低损耗_ = false;
};

class 底部按钮 : public plat::Component {
  public:
    static inline 底部按钮* instance = nullptr;

    plat::Ref<plat::Text> 提示文本;
    // The five view groups; the role view also takes the menu's buttons along.
    plat::Ref<plat::DisplayGroup> 角色界面;
    plat::Ref<plat::DisplayGroup> 灵气界面;
    plat::Ref<plat::DisplayGroup> 英雄界面;
    plat::Ref<plat::DisplayGroup> 装备界面;
    plat::Ref<plat::DisplayGroup> 商店界面;
    std::vector<plat::Ref<plat::DisplayGroup>> 角色界面附属;
    plat::Ref<plat::Node> 角色界面1;
    plat::Ref<plat::Node> 灵气界面1;
    plat::Ref<plat::Node> 英雄界面1;
    plat::Ref<plat::Node> 装备界面1;
    plat::Ref<plat::Node> 商店界面1;
    plat::Ref<plat::Toggle> 角色按钮;
    plat::Ref<plat::Toggle> 灵气按钮;
    plat::Ref<plat::Toggle> 英雄按钮;
    plat::Ref<plat::Toggle> 装备按钮;
    plat::Ref<plat::Toggle> 商店按钮;
    int 上次选中 = 0;

    // Builds the bar, hidden views attached, as the last child of `背景`; `附属` are the menu's nodes.
    static 底部按钮& 创建(plat::Node& 背景, const std::vector<plat::Ref<plat::Node>>& 附属);

    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    void 显示角色();
    void 显示灵气();
    void 显示英雄();
    void 显示装备();
    void 显示商店();

  private:
    void 显示(int k);
    void 刷新视图(int k, bool 换页);
    void 刷新视图组();
    void 切回();
    // Whether the page of tab k is still open; a page closed with its own button hands back to tab 0.
    bool 页面开着(int k) const;
    std::array<plat::Ref<plat::Toggle>, 5> 按钮() const {
        return {角色按钮, 灵气按钮, 英雄按钮, 装备按钮, 商店按钮};
    }
    // What the view groups were last set from: while it holds and no group changed since, a frame
    // finds them as they should be without asking each one.
    struct 视图组依据 {
        int 选中 = -1;
        unsigned 开着 = 0;  // bit k: the page of tab k is open
        size_t 附属 = 0;
        std::array<const plat::DisplayGroup*, 5> 组{};
        uint64_t 改动 = 0;  // the engine's count of group changes right after
        bool operator==(const 视图组依据&) const = default;
    };
    视图组依据 已设视图组_;
};

class jiacheng : public plat::Component {
  public:
    static constexpr const char* k模板 = "总属性加成面板";
    // Registers the panel's template; the root node is named "jiacheng".
    static void 注册模板(plat::Engine& engine);

    plat::Ref<plat::Text> buff攻击力文本;
    plat::Ref<plat::Text> buff伤害加成文本;
    plat::Ref<plat::Text> buff攻击伤害加成文本;
    plat::Ref<plat::Text> buff点击伤害加成文本;
    plat::Ref<plat::Text> buff攻击速度加成文本;
    plat::Ref<plat::Text> buff金币获得加成文本;
    plat::Ref<plat::Text> buff灵气获得加成文本;
    plat::Ref<plat::Text> buff金币消耗减少文本;
    plat::Ref<plat::Text> 易伤加成文本;

    void start() override { 初始化(); }
    void 初始化();
    void 退出();
};

}  // namespace game
