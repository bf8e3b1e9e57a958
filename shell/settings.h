#pragma once
// The settings panel `设置`: music and effects on or off with their volumes, low-power mode, the
// stage-clear panel switch (kept in the record) and the two automation switches (kept in the settings
// store). Every change applies at once; the record reaches the disk with the next autosave, the store
// writes itself.
#include "platform/component.h"
#include "platform/ref.h"

namespace plat {
class Engine;
class Image;
class Node;
class Slider;
class Text;
class Toggle;
}  // namespace plat

namespace game {

inline constexpr const char* k自动升级攻速 = "自动升级攻速";
inline constexpr const char* k自动使用疾风丹 = "自动使用疾风丹";

// Frames per second in low-power mode and normally. Fixed steps keep their 50 a second either way:
// only drawing, per-frame redraws of the panels and the web view's updates (one per frame) thin out.
inline constexpr int k低损耗帧率 = 15;
inline constexpr int k正常帧率 = 60;
// Sets the engine's frame rate for the low-power switch.
void 应用低损耗模式(plat::Engine& engine, bool on);

class 设置 : public plat::Component {
  public:
    static constexpr const char* k模板 = "设置面板";
    // Registers the panel's template; the panel's root node is named "设置".
    static void 注册模板(plat::Engine& engine);

    plat::Ref<plat::Slider> 背景音乐滑动条;
    plat::Ref<plat::Slider> 背景音效滑动条;
    plat::Ref<plat::Toggle> 背景音乐选中框;
    plat::Ref<plat::Toggle> 背景音效选中框;
    plat::Ref<plat::Toggle> 低损耗模式选中框;
    plat::Ref<plat::Toggle> 过关提示选中框;
    plat::Ref<plat::Toggle> 自动升级选中框;
    plat::Ref<plat::Toggle> 自动使用疾风丹选中框;
    // The captions of the two choosers: how numbers read, and how large the texts are drawn.
    plat::Ref<plat::Text> 数字记法按钮;
    plat::Ref<plat::Text> 文字大小按钮;
    // The pictures of the two sound toggles.
    plat::Ref<plat::Image> 音乐图片;
    plat::Ref<plat::Image> 音效图片;

    // Connects the toggles and sliders, then 初始化.
    void start() override;
    void 初始化();

    void 背景音乐选中框触发(bool v);
    void 音效图片选中框触发(bool v);
    void 低损耗模式触发(bool v);
    void 过关提示(bool v);
    void 自动升级选中框触发(bool v);
    void 自动使用积分丹选中框触发(bool v);
    // Each press steps to the next choice; both are kept in the settings store, the record untouched.
    void 切换数字记法();
    void 切换文字大小();
    // The log of the last absences, opened in the settings' place.
    void 打开离线记录();
    void 背景音乐滑动条滑动();
    void 背景音效滑动条滑动();
    void 关闭按钮();
    // The cloud-save panel and the gift-code page live behind the settings: the panel closes and the
    // page opens in its place.
    void 打开云存档();
    void 打开礼包码();
    // Saves, then quits the game.
    void 退出游戏();
    // The earlier saves, listed for restoring, open in the settings' place too.
    void 打开存档备份();
    // Export and import of the save as text, in the settings' place as well.
    void 打开导出导入();

  private:
    plat::Node& 背景节点() const;
    // Opens a panel of the main background in the settings' place, unless one is open already.
    void 打开面板(const char* root, const char* templateKey);
};

}  // namespace game
