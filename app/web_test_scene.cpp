/*
 * Builds a fixed test screen in code and wires its controls to text lines that show what came in.
 * build() creates the nodes and hands the read-outs to one WebTestScreen component, which keeps
 * the counters and which the controls' callbacks capture by reference. Clicks, toggles, sliders
 * and text entries act through those callbacks, while the back key and the held button are polled
 * in update(). The replaceable panel is built once when the component starts and again on each
 * press of its button.
 */
#include "app/web_test_scene.h"

#include <cstdio>
#include <string>

#include "platform/component.h"
#include "platform/node.h"

namespace app {

namespace {

std::string twoDecimals(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", double(v));
    return buf;
}

plat::Text& label(plat::Node& parent, const std::string& name, plat::Rect r, std::string text,
                  int size = 40) {
    plat::Node& n = parent.addChild(name);
    n.setRect(r);
    plat::Text& t = n.addText();
    t.setFontSize(size);
    t.setText(std::move(text));
    return t;
}

// The caption's rectangle starts at 0,0 with the button's own width and height because a child is
// placed relative to its parent. The returned node lets the caller attach the click handler or
// switch the button off.
plat::Node& button(plat::Node& parent, const std::string& name, plat::Rect r, std::string caption) {
    plat::Node& n = parent.addChild(name);
    n.setRect(r);
    n.addImage().setSprite("UI/UI_Button_Orange");
    n.addButton();
    label(n, "Text", {0, 0, r.w, r.h}, std::move(caption)).setColor({40, 20, 0, 255});
    return n;
}

// Keeps the read-outs and the held button's repeat; the repeat runs on the game's side, as a held
// upgrade button does.
class WebTestScreen : public plat::Component {
  public:
    // build() fills in these pointers after the component has been created. They are borrowed from
    // nodes under the same screen, so they must not be used once those nodes are destroyed.
    plat::Text* clicks = nullptr;
    plat::Text* holds = nullptr;
    plat::Text* toggleText = nullptr;
    plat::Text* sliderText = nullptr;
    plat::Text* inputText = nullptr;
    plat::Text* backText = nullptr;
    plat::Text* scrollText = nullptr;
    plat::Pointer* held = nullptr;
    plat::Image* bar = nullptr;
    plat::Node* panelParent = nullptr;
    int clickCount = 0, holdCount = 0, backCount = 0, panelCount = 0;
    float holdTimer = 0;

    void start() override { rebuildPanel(); }

    void update(float dt) override {
        if (engine().backPressed()) backText->setText("返回次数：" + std::to_string(++backCount));
        if (held && held->held()) {
            // First repeat after 0.3 s, then every 0.1 s while the finger stays down.
            holdTimer += dt;
            if (holdTimer >= 0.3f) {
                // Subtracting 0.1 instead of clearing the timer leaves about 0.2, so the next
                // repeat is due 0.1 s later and any excess carries over. One update counts at most
                // one repeat: after a long frame that brings the timer to 0.5, one is counted now
                // and 0.4 remains for the next frame.
                holdTimer -= 0.1f;
                holds->setText("长按次数：" + std::to_string(++holdCount));
            }
        } else {
            // Letting go clears the time gathered so far, so several short presses cannot add up
            // to a repeat.
            holdTimer = 0;
        }
    }

    // Destroys the panel and builds a new one under the same name in the same frame.
    void rebuildPanel() {
        // The lookup has to come before the new child is added, since both carry the same name. On
        // the first call, from start(), there is nothing to destroy. panelParent must be set by
        // then, which build() does near its end.
        if (plat::Node* old = panelParent->find("面板")) old->destroy();
        plat::Node& p = panelParent->addChild("面板");
        p.setRect({0, 0, 1000, 90});
        p.addImage().setColor({30, 60, 90, 255});
        label(p, "面板文字", {0, 0, 1000, 90}, "面板第" + std::to_string(++panelCount) + "版", 36);
    }
};

void build(plat::Node& root) {
    plat::Node& screen = root.addChild("WebTest");
    screen.setRect({0, 0, 1080, 1920});
    screen.addImage().setColor({24, 28, 40, 255});
    auto& ui = screen.addComponent<WebTestScreen>();

    label(screen, "标题", {40, 40, 1000, 90},
          "网页测试：<color=#FFD700FF>金色</color>与<color=#00FF01FF>绿色</color>", 56);

    plat::Node& boss = screen.addChild("怪物");
    boss.setRect({390, 150, 300, 300});
    boss.addImage().setSprite("guaiwu/creature_7");
    boss.setAnimated(true);
    plat::Node& unknown = screen.addChild("未知图片");
    unknown.setRect({760, 200, 200, 200});
    unknown.addImage().setSprite("wuqi/未登记的图");

    plat::Node& barBack = screen.addChild("血条底");
    barBack.setRect({90, 480, 900, 40});
    barBack.addImage().setColor({60, 0, 0, 255});
    plat::Node& barFill = barBack.addChild("血条");
    barFill.setRect({0, 0, 900, 40});
    ui.bar = &barFill.addImage();
    ui.bar->setColor({220, 40, 40, 255});
    ui.bar->setFill(1.0f);

    plat::Node& count = button(screen, "计数按钮", {90, 560, 420, 120}, "点我");
    ui.clicks = &label(screen, "点击次数", {540, 560, 450, 120}, "点击次数：0");
    count.button()->onClick([&ui] {
        ui.clicks->setText("点击次数：" + std::to_string(++ui.clickCount));
        float f = ui.bar->fill() - 0.1f;
        // Each click takes a tenth off the bar, and the tenth click from full refills it: 1.0,
        // 0.9, down to 0.1, then about 0 becomes 1.0. The limit of 0.05 lies midway between the
        // last two steps, so float rounding cannot add or skip a step.
        ui.bar->setFill(f < 0.05f ? 1.0f : f);
        ui.engine().audio().playOneShot("剑击嗖的声音");
    });

    plat::Node& hold = button(screen, "长按按钮", {90, 710, 420, 120}, "按住不放");
    ui.held = &hold.addPointer();
    ui.holds = &label(screen, "长按次数", {540, 710, 450, 120}, "长按次数：0");

    plat::Node& toggle = screen.addChild("开关");
    toggle.setRect({90, 860, 420, 100});
    toggle.addToggle();
    label(toggle, "Label", {110, 0, 310, 100}, "音乐开关", 36);
    ui.toggleText = &label(screen, "开关状态", {540, 860, 450, 100}, "开关：关");
    toggle.toggle()->onChange([&ui](bool on) {
        ui.toggleText->setText(on ? "开关：开" : "开关：关");
        ui.engine().audio().setMusicMute(!on);
    });

    plat::Node& slider = screen.addChild("滑动条");
    slider.setRect({90, 990, 420, 80});
    slider.addSlider().setValue(0.5f);
    // The starting text is written by hand to match setValue(0.5f) above; change the two together.
    ui.sliderText = &label(screen, "滑动条数值", {540, 980, 450, 100}, "数值：0.50");
    slider.slider()->onChange([&ui](float v) {
        ui.sliderText->setText("数值：" + twoDecimals(v));
        ui.engine().audio().setMusicVolume(v);
    });

    plat::Node& input = screen.addChild("输入框");
    input.setRect({90, 1100, 420, 100});
    input.addImage().setColor({255, 255, 255, 255});
    plat::InputField& field = input.addInputField();
    field.setPlaceholder("请输入名字");
    field.setCharacterLimit(8);
    ui.inputText = &label(screen, "输入内容", {540, 1100, 450, 100}, "输入：");
    field.onEndEdit([&ui](const std::string& s) { ui.inputText->setText("输入：" + s); });

    plat::Node& list = screen.addChild("滚动条");
    list.setRect({1010, 560, 40, 640});
    list.addImage().setColor({80, 80, 80, 255});
    plat::Scrollbar& sb = list.addScrollbar();
    sb.setSize(0.25f);
    ui.scrollText = &label(screen, "滚动位置", {540, 1220, 450, 80}, "滚动：0.00", 32);
    sb.onChange([&ui](float v) { ui.scrollText->setText("滚动：" + twoDecimals(v)); });

    // A faded group that takes no input: its button must not reach the game.
    plat::Node& group = screen.addChild("半透明组");
    group.setRect({90, 1230, 420, 120});
    plat::DisplayGroup& g = group.addDisplayGroup();
    g.setAlpha(0.5f);
    g.setInteractable(false);
    button(group, "无效按钮", {0, 0, 420, 120}, "不可点击").button()->onClick([&ui] {
        ui.clicks->setText("不该出现");
    });

    // Here the button itself is switched off, whereas the one above is blocked through its group.
    // Both handlers write to the click read-out, so a click that slips through shows there until
    // the next counted click overwrites it.
    plat::Node& off = button(screen, "灰色按钮", {90, 1380, 420, 110}, "已禁用");
    off.button()->setInteractable(false);
    off.button()->onClick([&ui] { ui.clicks->setText("不该出现"); });

    plat::Node& rebuild = button(screen, "重建面板", {540, 1380, 450, 110}, "重建面板");
    // The panel gets a parent of its own, and the rebuild button stays outside it, so replacing
    // the panel never destroys the button whose handler is running.
    ui.panelParent = &screen.addChild("面板区");
    ui.panelParent->setRect({40, 1520, 1000, 90});
    rebuild.button()->onClick([&ui] { ui.rebuildPanel(); });

    ui.backText = &label(screen, "返回次数", {40, 1640, 1000, 80}, "返回次数：0");
}

}  // namespace

void registerWebTestScene(plat::Engine& engine) {
    engine.registerScene(kWebTestScene, build);
}

}  // namespace app
