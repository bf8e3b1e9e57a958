// The headless driver's input: lines of anything, fed through the same reader idle-game --headless
// uses, to an engine with a small scene of controls and a live record behind `set` and `record`. Every
// line gets one JSON reply with "ok" (and "error" when refused), a refused `set` leaves the record as it
// was, and the record stays loadable whatever was set.
#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/driver.h"
#include "fuzz/common.h"
#include "fuzz/stores.h"
#include "platform/component.h"
#include "platform/log.h"
#include "state/record_json.h"
#include "state/save_codec.h"

namespace {

// Simulated time a line may ask for. The driver allows hours; the fuzzer looks at the reading of
// requests, not at long runs, so larger requests are left out of the input.
constexpr int64_t kMaxStepsPerLine = 200;
constexpr double kMaxSecondsPerLine = 4.0;

// Adds a node every tenth of a second, so that steps change the tree.
struct Ticker : plat::Component {
    void start() override {
        repeat(0.1, 0.1, [this] { node().addChild("计时"); });
    }
};

void buildScene(plat::Engine& engine, plat::Node& root) {
    plat::Node& panel = root.addChild("面板");
    panel.addChild("按钮").addButton().onClick([&root] { root.addChild("新").addText().setText("点了"); });
    panel.addChild("禁用").addButton().setInteractable(false);
    plat::Node& gone = panel.addChild("销毁");
    gone.addButton().onClick([&gone] { gone.destroy(); });
    panel.addChild("换场").addButton().onClick([&engine] { engine.loadScene("测试"); });
    panel.addChild("退出").addButton().onClick([&engine] { engine.quit(); });
    plat::Node& hidden = root.addChild("隐藏");
    hidden.setActive(false);
    hidden.addChild("按钮").addButton();
    plat::Node& group = root.addChild("组");
    group.addDisplayGroup().setInteractable(false);
    group.addChild("按钮").addButton();
    panel.addChild("文字").addText().setText("<color=#00FF01FF>你好</color>");
    plat::Pointer& held = panel.addChild("长按").addPointer();
    held.onDown([&panel] { panel.setActive(true); });
    panel.addChild("开关").addToggle().onChange([&hidden](bool on) { hidden.setActive(on); });
    panel.addChild("滑块").addSlider();
    plat::InputField& in = panel.addChild("输入").addInputField();
    in.setCharacterLimit(4);
    plat::InputField& pw = panel.addChild("密码").addInputField();
    pw.setPassword(true);
    pw.setTextWithoutNotify("秘密12");
    panel.addComponent<Ticker>();
}

// Lines that ask for more simulated time than the fuzzer spends are dropped; everything else is kept
// byte for byte, line breaks included.
std::string boundedInput(std::string_view data) {
    std::string out;
    while (!data.empty()) {
        size_t nl = data.find('\n');
        std::string_view line = data.substr(0, nl == std::string_view::npos ? data.size() : nl + 1);
        data.remove_prefix(line.size());
        auto req = nlohmann::json::parse(line, nullptr, false);
        if (req.is_object()) {
            auto n = req.find("n");
            auto s = req.find("seconds");
            if (n != req.end() && n->is_number() && !(n->get<double>() <= double(kMaxStepsPerLine))) continue;
            if (s != req.end() && s->is_number() && !(s->get<double>() <= kMaxSecondsPerLine)) continue;
        }
        out += line;
    }
    return out;
}

void checkReplies(const std::string& out) {
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) fuzz::finding("a reply without its line break", out.substr(at));
        std::string_view line(out.data() + at, nl - at);
        auto reply = nlohmann::json::parse(line, nullptr, false);
        if (!reply.is_object() || !reply.contains("ok") || !reply["ok"].is_boolean())
            fuzz::finding("a reply that is not a JSON object with \"ok\"", line);
        if (!reply["ok"].get<bool>() && !(reply.contains("error") && reply["error"].is_string()))
            fuzz::finding("a refusal without an \"error\" text", line);
        at = nl + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = boundedInput(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::clearScratch();
    auto engine = std::make_unique<plat::Engine>(plat::EngineConfig{fuzz::scratchDir() + "/data", 7, 0});
    engine->registerScene("测试", [&e = *engine](plat::Node& root) { buildScene(e, root); });
    engine->loadScene("测试");

    game::基础 record;
    app::DriverHooks hooks;
    hooks.quitGame = [&engine] { engine->quit(); };
    hooks.recordJson = [&record]() -> std::optional<std::string> { return game::saveJson(record); };
    hooks.setField = [&record](std::string_view field, std::string_view value, std::string& error) {
        const std::string before = game::saveJson(record);
        if (!game::setRecordField(record, field, value, &error)) {
            if (error.empty()) fuzz::finding("set: refused without a reason");
            if (game::saveJson(record) != before)
                fuzz::finding("set: a refused value changed the record", value);
            return false;
        }
        std::string why;
        if (!game::loadRecordText(game::saveJson(record), &why))
            fuzz::finding("set: the record no longer loads after setting " + std::string(field), why);
        return true;
    };
    app::Driver driver(*engine, hooks);

    // The reader takes its input from a pipe, as from standard input; replies go to a file.
    int in[2];
    if (::pipe(in) != 0) fuzz::finding("pipe failed");
    // Written ahead in one go, so it must fit the pipe; an input longer than that is cut (libFuzzer's
    // -max_len keeps inputs well below it).
    ::fcntl(in[1], F_SETPIPE_SZ, int(std::max<size_t>(input.size() + 1, 65536)));
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    if (::write(in[1], input.data(), input.size()) < 0) fuzz::finding("writing the pipe failed");
    ::close(in[1]);
    const std::string outPath = fuzz::scratchDir() + "/replies";
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::atomic<bool> stop{false};
    app::runHeadless(driver, in[0], out, stop, hooks.quitGame);
    ::close(in[0]);
    ::close(out);
    checkReplies(fuzz::readAll(outPath));
    return 0;
}
