#pragma once
// The cloud-save panel `cundang`: register an account, log in (which binds it to this game), upload the
// live record and download a stored one, three uploads and three downloads a day. Each request is one
// asynchronous exchange with its own connection (a worker thread natively, the page's own request in
// the phone build); results come back through a small mailbox under a mutex, which the panel empties
// once per frame on the main thread. Only the main thread reads or replaces
// the live record.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Button;
class InputField;
class Node;
class Text;
}  // namespace plat

namespace game {

struct 基础;

class cundang : public plat::Component {
  public:
    static inline cundang* instance = nullptr;

    // What a worker hands to the panel. The fields keep the names of the panel's hand-over.
    struct 信箱 {
        std::mutex mutex;
        std::string 注册接收信息文本;
        bool 下载是否成功 = false;  // not set by workers: a download counts once it is installed
        bool 上传是否成功 = false;
        std::optional<std::string> 下载的存档;  // JSON text, parsed on the main thread
        std::optional<std::string> 云端核对;    // before an upload: the cloud's JSON text, empty when none
        std::optional<std::pair<std::string, std::string>> 新绑定;  // account and password
        std::string 日志;                                           // a diagnostic line, logged by the panel
        bool 完成 = false;                                          // the request in flight has ended
        // Set with the rest under the mutex: the panel looks at it on every frame without locking.
        std::atomic<bool> 有信{false};
    };

    std::string UDPClientIP;  // HOST:PORT of the cloud-save server
    plat::Ref<plat::Text> 注册提示文本;
    plat::Ref<plat::Text> 文本提示文本;
    plat::Ref<plat::Text> 上传次数;
    plat::Ref<plat::Text> 下载次数;
    plat::Ref<plat::InputField> 账号物体;
    plat::Ref<plat::InputField> 密码物体;
    plat::Ref<plat::Button> 登陆物体;
    plat::Ref<plat::Button> 注册物体;
    plat::Ref<plat::Node> 面板;  // what the player sees; the component's node stays active

    // The typed account and password.
    const std::string& 账号() const;
    const std::string& 密码() const;

    // Builds the panel (hidden) under the main background; the root node is named "cundang".
    static cundang& 创建(plat::Node& 背景);

    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    void 显示();
    void 关闭();
    void 刷新UI();
    void 注册();
    void 登录();
    void 上传();
    void 下载();

    // A request is out; taps on the four buttons are ignored until it ends.
    bool 请求中() const { return 请求中_; }

    // The file beside Save.data that keeps the record a download replaced.
    static constexpr const char* k替换前存档 = "Save.data.before-download";

  private:
    void 准备();
    void 开始(std::string request, size_t cap, int kind);
    void 收信();
    // A downloaded record waits for the player's word beside the local one.
    void 对比下载(std::shared_ptr<基础> r);
    bool 安装下载(const std::shared_ptr<基础>& r);
    // Before an upload: the cloud's copy (empty text: none) decides whether the player is asked first.
    void 核对上传(const std::string& cloudJson);
    void 发送上传();
    void 提示(const std::string& text);

    std::shared_ptr<信箱> 信箱_ = std::make_shared<信箱>();
    bool 请求中_ = false;
    std::string 待上传_;  // the save text of the upload the player asked for, while its check runs
};

}  // namespace game
