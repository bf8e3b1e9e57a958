#pragma once
// The tutorial overlay: a dimming layer over the main background that leaves a hole over one control,
// draws a frame round it and explains it in a text box. Touches reach the game only through the hole
// (the layer's shades take every other one). `矩形引导` runs the first-run tutorial from the record's
// step `新手教程`; the other Parts advance the step when the player performs it.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/ref.h"
#include "platform/widgets.h"

namespace plat {
class Node;
class Scrollbar;
class Text;
}  // namespace plat

namespace game {

// One node still to be searched for cover, with its parent's corner on the canvas.
struct 遮挡栈项 {
    const plat::Node* node;
    float x, y;
};

// The overlay's dimming as named parameters: the hole's centre and its half sizes or radius. The
// shades are laid out from these, as a shader would read them.
struct 引导材质 {
    std::array<float, 3> _Center{};
    std::map<std::string, float> 参数;  // "_Slider", "_SliderX", "_SliderY"
};

class 引导的类 : public plat::Component {
  public:
    plat::Ref<plat::Node> canvas;  // the main background the rectangles are measured on
    plat::Ref<plat::Text> 提示内容;
    plat::Ref<plat::Node> button;  // highlighted by step 0
    plat::Ref<plat::Node> button1;
    plat::Ref<plat::Node> button2;
    plat::Ref<plat::Node> button3;
    plat::Ref<plat::Node> button4;
    plat::Ref<plat::Node> button5;
    plat::Ref<plat::Node> button6;
    plat::Ref<plat::Node> button7;
    引导材质* material = nullptr;   // taken when the overlay first runs
    std::array<float, 3> center{};  // on the canvas
    plat::Rect target{};            // the rectangle now highlighted, on the canvas
    // Bottom-left, top-left, top-right, bottom-right, on the canvas (y grows downwards).
    std::array<std::array<float, 2>, 4> targetCorners{};

    // Measures `target` on `canvas`: its corners, the centre (to "_Center") and the half sizes.
    void Guide(plat::Node& canvas, plat::Node& target);
    // The same for a rectangle already on the canvas.
    void Guide(plat::Rect rect);

    // A node's rectangle on `canvas`, through the rectangles of its parents.
    static plat::Rect 画布矩形(const plat::Node& n, const plat::Node* canvas);

  protected:
    void 取材质() { material = &材质_; }
    float 半宽_ = 0, 半高_ = 0;

  private:
    引导材质 材质_;
};

// The dimming nodes shared by both shapes: four shades round the lit rectangle, transparent blockers
// over the part of it that takes no touch, and the frame.
struct 引导遮罩 {
    std::array<plat::Ref<plat::Node>, 4> 遮罩{};
    std::array<plat::Ref<plat::Node>, 4> 挡板{};
    std::array<plat::Ref<plat::Node>, 4> 边框{};
    static 引导遮罩 创建(plat::Node& parent);
    // Lit rectangle `亮`, touches only inside `可点` (within `亮`); an empty `亮` dims everything.
    void 布局(plat::Rect 亮, plat::Rect 可点) const;
};

class 圆形引导 : public 引导的类 {
  public:
    float r = 0;                 // hole radius
    plat::Rect 点击位置{};       // where touches pass
    plat::Ref<plat::Node> 界面;  // the dimming nodes' parent

    void start() override;
    void update(float dt) override;

  private:
    引导遮罩 遮罩_;
};

class 矩形引导 : public 引导的类 {
  public:
    static inline 矩形引导* instance = nullptr;

    // Step 4 watches it: swiping up over the skills lowers it, below 0.55 the step is done. The upgrade
    // panel shows every skill without scrolling, so the overlay brings the strip to swipe on itself.
    plat::Ref<plat::Scrollbar> 滑动条;
    float widht = 0;    // half width of the hole
    float heightl = 0;  // half height of the hole
    plat::Rect 点击位置{};
    plat::Ref<plat::Node> 关闭按钮;
    plat::Ref<plat::Node> 新手引导界面;  // everything the player sees of the overlay

    // Builds the overlay as the last child of the main background `背景`.
    static 矩形引导& 创建(plat::Node& 背景);

    void awake() override;
    void start() override;
    void update(float dt) override;
    void onDestroy() override;

    // The close button: the tutorial is finished for good.
    void 点击关闭();

    // The node the overlay points at for the step now, after the ways back to it (null: none).
    plat::Node* 当前目标() const;
    // The overlay is hidden while something else covers its target.
    bool 显示中() const;

  private:
    struct 目标 {
        plat::Ref<plat::Node> 亮;    // highlighted
        plat::Ref<plat::Node> 可点;  // where touches pass (the highlighted node when null)
        const char* 文字 = nullptr;  // the step's text, or a way back's
    };
    目标 解析(int 步骤) const;
    bool 被遮挡(const plat::Node& target) const;
    void 摆放提示框(plat::Rect 亮);
    void 显示升级按钮(bool on);

    plat::Ref<plat::Node> 提示框_;
    plat::Ref<plat::Node> 升级按钮_;  // button5's level button, hidden during step 5
    引导遮罩 遮罩_;
    int 上一步_ = -1;
    mutable std::vector<遮挡栈项> 遮挡栈_;  // 被遮挡's scratch, kept so that no frame allocates
};

}  // namespace game
