#pragma once
// The launch scene: `载入游戏` starts the advertising service, shows the announcement and the enter
// button, and on the first launch the panel `login`, which logs the player in at the login service and
// asks the play-time service whether they may play. The enter button records the entry and loads the
// main scene; on the first launch it waits for a play-time pass in this run.
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Node;
class Text;
}  // namespace plat

namespace game {

inline constexpr const char* k载入场景 = "Launch";
inline constexpr const char* k是否登录 = "是否登录";

class login;

class 载入游戏 : public plat::Component {
  public:
    static inline 载入游戏* instance = nullptr;

    plat::Ref<plat::Text> 游戏公告文本;
    plat::Ref<plat::Node> 游戏公告面板;
    std::string 游戏公告;
    bool 不更新不让玩 = false;
    plat::Ref<plat::Node> 防沉迷界面;
    plat::Ref<login> 登录面板;

    static 载入游戏& 创建(plat::Node& root);

    void awake() override;
    void start() override;
    void onDestroy() override;

    void 初始化广告();
    void 载入游戏主页面();
    void 退出更新公告();
    void 载入加群();
};

class login : public plat::Component {
  public:
    std::string clientID;
    bool useLoginService = true;
    std::string userIdentifier;
    plat::Ref<plat::Node> o1;  // login failed
    plat::Ref<plat::Node> o2;  // play time refused
    int cnt = 0;

    // The play-time check answered 500 in this run.
    bool 已通过() const { return 已通过_; }

    void start() override;
    void onDestroy() override;

    void 防沉迷();
    void 登录();
    void 验证();
    void cls(int id);
    void exit();

  private:
    void 结果(int code);
    bool 登录中_ = false;
    bool 已通过_ = false;
    std::shared_ptr<bool> 存活_ = std::make_shared<bool>(true);
};

// Registers the launch scene with the engine.
void 注册载入场景(plat::Engine& engine);

}  // namespace game
