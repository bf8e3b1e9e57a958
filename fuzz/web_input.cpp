// The web view's input messages, one per line, as a browser tab may send them, applied to an engine with
// a small scene of controls: a malformed message is refused with a reason, and an input that is refused
// changes nothing the browser could see.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/web_protocol.h"
#include "fuzz/common.h"
#include "platform/log.h"

namespace {

// Gives inputs targets of each kind: callbacks that grow the tree, destroy their own node or
// reload the scene while a click is being handled, and buttons that are disabled or sit under an
// inactive node.
void buildScene(plat::Engine& engine, plat::Node& root) {
    plat::Node& panel = root.addChild("面板");
    panel.addChild("按钮").addButton().onClick([&root] { root.addChild("新").addText().setText("点了"); });
    panel.addChild("禁用").addButton().setInteractable(false);
    plat::Node& gone = panel.addChild("销毁");
    gone.addButton().onClick([&gone] { gone.destroy(); });
    panel.addChild("换场").addButton().onClick([&engine] { engine.loadScene("测试"); });
    plat::Node& hidden = root.addChild("隐藏");
    hidden.setActive(false);
    hidden.addChild("按钮").addButton();
    plat::Node& group = root.addChild("组");
    // The toggle below is left enabled itself, so only the group's setting stands between it and
    // an input.
    group.addDisplayGroup().setInteractable(false);
    group.addChild("开关").addToggle();
    plat::Pointer& held = panel.addChild("长按").addPointer();
    // Press and release switch another subtree on and off, so a held pointer changes which
    // controls the next message finds active.
    held.onDown([&hidden] { hidden.setActive(true); });
    held.onUp([&hidden] { hidden.setActive(false); });
    panel.addChild("开关").addToggle().onChange([&panel](bool on) { panel.addChild(on ? "开" : "关"); });
    panel.addChild("滑块").addSlider();
    panel.addChild("滚动").addScrollbar();
    plat::InputField& in = panel.addChild("输入").addInputField();
    in.setCharacterLimit(4);
    plat::InputField& pw = panel.addChild("密码").addInputField();
    pw.setPassword(true);
    panel.addChild("文字").addText().setText("文字");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

// The engine and the text joiner are built anew for each input, so a half-joined entry never
// carries over to the next run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    fuzz::clearScratch();
    plat::Engine engine(plat::EngineConfig{fuzz::scratchDir() + "/data", 7, 0});
    engine.registerScene("测试", [&engine](plat::Node& root) { buildScene(engine, root); });
    engine.loadScene("测试");
    engine.loop().advanceSteps(1);
    app::web::TextPieces pieces;  // as one tab joins a long entry
    while (!rest.empty()) {
        size_t nl = rest.find('\n');
        // A last line without a newline still counts, as substr cuts npos down to the end.
        // "a\n\nb" gives "a", an empty message and "b", while "a\n" gives only "a".
        std::string_view message = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        std::string why;
        auto event = app::web::parseInput(message, &why);
        if (!event) {
            if (why.empty()) fuzz::finding("a refused message has no reason", message);
            continue;
        }
        if (event->kind == app::web::InputEvent::Kind::Text && event->text.size() > app::web::kMaxInputText)
            fuzz::finding("a text entry over the limit was taken", message);
        // With no event returned there is nothing to apply, so the loop goes on without a tree
        // check or a step.
        event = pieces.add(std::move(*event), &why);
        if (!event) continue;
        if (event->kind == app::web::InputEvent::Kind::Text && event->text.size() > app::web::kMaxPastedText)
            fuzz::finding("a joined entry over the limit was taken", message);
        // Captured right before the input and compared before the next step, so that a difference
        // comes from the input and not from the scene running on.
        const auto before = app::web::TreeModel::capture(engine.root());
        if (!app::web::applyInput(engine, *event, &why)) {
            if (why.empty()) fuzz::finding("a refused input has no reason", message);
            const std::string changed = app::web::TreeModel::capture(engine.root()).differenceFrom(before);
            if (!changed.empty()) fuzz::finding("a refused input changed the tree: " + changed, message);
        }
        // Runs after a refused input as well as an applied one.
        engine.loop().advanceSteps(1);
    }
    return 0;
}
