// The headless driver against a real engine and a small scene of controls.
#include "app/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

using nlohmann::json;

namespace {

// Tallies bumped by the callbacks that buildControls hangs on the widgets. A refused request has
// to leave them as they were, so comparing them tells a refusal from a request that reached its
// widget.
struct Counters {
    int clicks = 0, downs = 0, ups = 0, toggles = 0, slides = 0, edits = 0;
    std::string lastEdit;
};

// Controls in every state a refusal cares about.
void buildControls(plat::Node& root, Counters& c) {
    // The tree test reads children by index, so the order of adding matters: below the root 面板 is
    // 0, 隐藏父 1 and 组 2; inside 面板 the buttons are 0 to 2 and 文字 is 3. New controls go behind
    // these.
    plat::Node& panel = root.addChild("面板");
    auto button = [&](plat::Node& parent, const std::string& name) -> plat::Button& {
        plat::Button& b = parent.addChild(name).addButton();
        b.onClick([&c] { ++c.clicks; });
        return b;
    };
    button(panel, "按钮");
    button(panel, "禁用").setInteractable(false);
    button(panel, "隐藏").node().setActive(false);
    plat::Node& hiddenParent = root.addChild("隐藏父");
    hiddenParent.setActive(false);
    // Active by its own flag and hidden only through its parent, so a check that looked at the
    // node alone would click it.
    button(hiddenParent, "按钮");
    plat::Node& lockedGroup = root.addChild("组");
    lockedGroup.addDisplayGroup().setInteractable(false);
    // The locked group sits two levels above this button, which itself stays interactable, so the
    // refusal has to come from a walk up through the ancestors.
    button(lockedGroup.addChild("内层"), "按钮");
    plat::Node& openGroup = root.addChild("开组");
    openGroup.addDisplayGroup();
    button(openGroup, "按钮");
    panel.addChild("文字").addText().setText("<color=#00FF01FF>你好</color>");

    plat::Pointer& held = panel.addChild("长按").addPointer();
    held.onDown([&c] { ++c.downs; });
    held.onUp([&c] { ++c.ups; });
    plat::Toggle& t = panel.addChild("开关").addToggle();
    t.onChange([&c](bool) { ++c.toggles; });
    plat::Toggle& locked = panel.addChild("锁定开关").addToggle();
    locked.setInteractable(false);
    plat::Slider& s = panel.addChild("滑块").addSlider();
    s.onChange([&c](float) { ++c.slides; });
    plat::InputField& in = panel.addChild("输入").addInputField();
    in.setCharacterLimit(4);
    in.onEndEdit([&c](const std::string& text) {
        ++c.edits;
        c.lastEdit = text;
    });
    plat::InputField& pw = panel.addChild("密码").addInputField();
    pw.setPassword(true);
    pw.setTextWithoutNotify("秘密12");
    // Three nodes share this name. This one is made first yet found last, because 面板 and its
    // children come earlier in the tree; the one under 隐藏父 is not found at all.
    root.addChild("重名");
    panel.addChild("重名");
    plat::Node& hiddenTwin = hiddenParent.addChild("重名");
    (void)hiddenTwin;
}

// Latches whether a back press was visible in some frame: the OR keeps an earlier sighting when a
// later frame no longer reports it. The bool belongs to the test and has to outlive the frames
// that are run.
struct BackWatcher : plat::Component {
    explicit BackWatcher(bool& seen) : seen_(seen) {}
    void update(float) override { seen_ = seen_ || engine().backPressed(); }
    bool& seen_;
};

// Gives each test its own engine, directory and freshly built scene, and plays the game's part
// through the hooks: the live record is just the string in record_.
class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/idle-driver-XXXXXX";
        dir_ = mkdtemp(tmpl);
        engine_ = std::make_unique<plat::Engine>(plat::EngineConfig{dir_, 7, 0});
        engine_->registerScene("测试", [this](plat::Node& root) { buildControls(root, counters_); });
        engine_->loadScene("测试");
        DriverHooks hooks;
        hooks.quitGame = [this] {
            ++quits_;
            engine_->quit();
        };
        // An empty optional stands for a game without a live record, which the driver has to
        // report as an error.
        hooks.recordJson = [this]() -> std::optional<std::string> { return record_; };
        // Knows one field. The value arrives as JSON text and is pasted in unchanged, so a request
        // with 5 leaves {"金币":5} in record_; a refusal fills err and leaves record_ alone.
        hooks.setField = [this](std::string_view f, std::string_view v, std::string& err) {
            if (f != "金币") {
                err = "unknown field '" + std::string(f) + "'";
                return false;
            }
            record_ = "{\"金币\":" + std::string(v) + "}";
            return true;
        };
        driver_ = std::make_unique<app::Driver>(*engine_, hooks);
    }
    void TearDown() override {
        // The driver works on the engine, so it goes first, and the directory goes last. Doing it
        // here also ends the scene's callbacks before counters_, declared after engine_, is
        // destroyed.
        driver_.reset();
        engine_.reset();
        std::filesystem::remove_all(dir_);
    }
    json send(const std::string& line) {
        std::string reply = driver_->handle(line);
        EXPECT_EQ(reply.find('\n'), std::string::npos) << reply;
        return json::parse(reply);
    }
    using DriverHooks = app::DriverHooks;

    std::string dir_;
    std::unique_ptr<plat::Engine> engine_;
    std::unique_ptr<app::Driver> driver_;
    Counters counters_;
    int quits_ = 0;
    std::optional<std::string> record_ = "{\"金币\":1000.0}";
};

TEST_F(DriverTest, ClickRefusesMissingHiddenAndDisabledButtons) {
    struct Case {
        const char* path;
        bool ok;
        const char* error;  // a part of the message
    } cases[] = {
        {"面板/按钮", true, ""},
        {"开组/按钮", true, ""},
        {"面板//按钮", true, ""},
        {"面板/没有", false, "no node at path '面板/没有'"},
        {"", false, "no node at path ''"},
        {"面板/隐藏", false, "is hidden"},
        {"隐藏父/按钮", false, "is hidden"},
        {"面板/禁用", false, "button '面板/禁用' is not interactable"},
        {"组/内层/按钮", false, "display group '组' is not interactable"},
        {"面板/文字", false, "has no button"},
    };
    // Running total over the whole table, checked after each row, so a refused click that still
    // reached a callback shows up at its own row. The three accepted paths, one of them with a
    // doubled slash, bring it to 3.
    int expected = 0;
    for (const Case& c : cases) {
        json r = send(json{{"op", "click"}, {"path", c.path}}.dump());
        EXPECT_EQ(r["ok"], c.ok) << c.path << ": " << r.dump();
        if (c.ok) {
            ++expected;
            EXPECT_FALSE(r.contains("error"));
        } else {
            EXPECT_NE(r.value("error", "").find(c.error), std::string::npos) << c.path << ": " << r.dump();
        }
        EXPECT_EQ(counters_.clicks, expected) << c.path;
    }
}

// Each row gives a part of the message. 18446744073709551615 is the largest unsigned 64-bit number
// and would become -1 if squeezed into a signed one; it has to fail the range check like -1
// itself.
TEST_F(DriverTest, BadLinesGetAnErrorAndTheGameGoesOn) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"", "malformed JSON"},
        {"{\"op\":\"step\"", "malformed JSON"},
        {"not json", "malformed JSON"},
        {"[1,2]", "expected a JSON object"},
        {"{}", "missing \"op\""},
        {"{\"op\":5}", "\"op\" must be a string"},
        {"{\"op\":\"fly\"}", "unknown op 'fly'"},
        {"{\"op\":\"step\"}", "missing \"n\""},
        {"{\"op\":\"step\",\"n\":\"3\"}", "whole number"},
        {"{\"op\":\"step\",\"n\":1.5}", "whole number"},
        {"{\"op\":\"step\",\"n\":-1}", "from 0 to"},
        {"{\"op\":\"step\",\"n\":18446744073709551615}", "from 0 to"},
        {"{\"op\":\"advance\",\"seconds\":\"1\"}", "must be a number"},
        {"{\"op\":\"advance\",\"seconds\":-0.5}", "from 0 to"},
        {"{\"op\":\"click\"}", "missing \"path\""},
        {"{\"op\":\"click\",\"path\":3}", "\"path\" must be a string"},
        {"{\"op\":\"toggle\",\"path\":\"面板/开关\",\"on\":1}", "\"on\" must be true or false"},
        {"{\"op\":\"toggle\",\"path\":\"面板/锁定开关\",\"on\":true}", "not interactable"},
        {"{\"op\":\"toggle\",\"path\":\"面板/按钮\",\"on\":true}", "has no toggle"},
        {"{\"op\":\"slider\",\"path\":\"面板/滑块\",\"value\":\"x\"}", "\"value\" must be a number"},
        {"{\"op\":\"input\",\"path\":\"面板/输入\",\"text\":5}", "\"text\" must be a string"},
        {"{\"op\":\"text\",\"path\":\"面板/按钮\"}", "has no text"},
        {"{\"op\":\"press\",\"path\":\"面板/按钮\"}", "takes no pointer"},
        {"{\"op\":\"release\",\"path\":\"面板/长按\"}", "is not pressed"},
        {"{\"op\":\"find\"}", "missing \"name\""},
        {"{\"op\":\"set\",\"field\":\"不存在\",\"value\":1}", "unknown field '不存在'"},
        {"{\"op\":\"set\",\"value\":1}", "missing \"field\""},
        {"{\"op\":\"set\",\"field\":\"金币\"}", "missing \"value\""},
    };
    for (const Case& c : cases) {
        json r = send(c.line);
        EXPECT_EQ(r["ok"], false) << c.line;
        EXPECT_NE(r.value("error", "").find(c.error), std::string::npos) << c.line << " -> " << r.dump();
    }
    // Some refused rows aim at real widgets and at the record, so an error reply alone is not
    // enough: their state must be untouched as well.
    EXPECT_EQ(counters_.toggles, 0);
    EXPECT_EQ(counters_.ups, 0);
    EXPECT_EQ(record_, "{\"金币\":1000.0}");
    // The steps in a reply are the total since the start, so 3 also shows that none of the refused
    // step and advance lines moved time.
    json r = send(R"({"op":"step","n":3})");
    EXPECT_EQ(r, json::parse(R"({"ok":true,"steps":3})"));
    EXPECT_FALSE(driver_->finished());
}

// The depth limit counts brackets outside strings. The text case opens with an escaped quote: a
// scan that took it for the end of the string would count the 100 brackets behind it and refuse
// the line.
TEST_F(DriverTest, ALineNestedTooDeeplyIsRefusedBeforeItIsRead) {
    auto setLine = [](const std::string& value) {
        return "{\"op\":\"set\",\"field\":\"金币\",\"value\":" + value + "}";
    };
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // A million levels once ran the stack out while the value was written back out for `set`.
    json r = send(setLine(nested(1000000)));
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r.value("error", "").find("nested more than 64 levels"), std::string::npos) << r.dump();
    EXPECT_EQ(record_, "{\"金币\":1000.0}");
    EXPECT_EQ(send(setLine(nested(64)))["ok"], false);  // with the request's own object: 65 levels
    // 63 arrays and the request's object make 64 levels, the deepest line still accepted.
    EXPECT_EQ(send(setLine(nested(63)))["ok"], true);
    // Brackets inside a text are no nesting.
    EXPECT_EQ(send(setLine("\"\\\"" + std::string(100, '[') + "\""))["ok"], true);
    EXPECT_EQ(send(R"({"op":"step","n":1})")["ok"], true);
}

TEST_F(DriverTest, StepAndAdvanceCountSimulatedTime) {
    EXPECT_EQ(send(R"({"op":"step","n":0})")["steps"], 0);
    EXPECT_EQ(send(R"({"op":"step","n":151})")["steps"], 151);
    EXPECT_EQ(send(R"({"op":"advance","seconds":1})"), json::parse(R"({"ok":true})"));
    // One second is 50 steps, on top of the 151 already run.
    EXPECT_EQ(engine_->loop().steps(), 201);
    send(R"({"op":"advance","seconds":0.01})");  // half a step
    EXPECT_EQ(engine_->loop().steps(), 201);
    // The half step left over before is kept, so 0.01 + 0.01 s makes one whole step.
    send(R"({"op":"advance","seconds":0.01})");
    EXPECT_EQ(engine_->loop().steps(), 202);
    // Frames run at 60 a second against 50 steps: 202 * 60 / 50 is 242.4, and integer division
    // drops the part of a frame not reached yet.
    EXPECT_EQ(engine_->loop().frames(), 202 * 60 / 50);
}

TEST_F(DriverTest, WidgetsChangeAsAPlayerWould) {
    EXPECT_EQ(send(R"({"op":"toggle","path":"面板/开关","on":true})")["ok"], true);
    EXPECT_TRUE(engine_->find("面板/开关")->toggle()->isOn());
    EXPECT_EQ(counters_.toggles, 1);

    EXPECT_EQ(send(R"({"op":"slider","path":"面板/滑块","value":0.25})")["ok"], true);
    EXPECT_EQ(send(R"({"op":"slider","path":"面板/滑块","value":7})")["ok"], true);  // clamped
    EXPECT_EQ(engine_->find("面板/滑块")->slider()->value(), 1.0f);
    EXPECT_EQ(counters_.slides, 2);

    // The limit counts UTF-16 units: "😀" is two, and is never cut in half.
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {{"道友", "道友"}, {"abcdef", "abcd"}, {"a😀bc", "a😀b"}, {"abc😀", "abc"}};
    // With the limit of 4, a😀bc takes 1 + 2 + 1 units and loses only the c, while abc😀 would need
    // 5, so the whole emoji goes and 3 units remain.
    for (const Case& c : cases) {
        EXPECT_EQ(send(json{{"op", "input"}, {"path", "面板/输入"}, {"text", c.typed}}.dump())["ok"], true);
        EXPECT_EQ(counters_.lastEdit, c.kept) << c.typed;
        EXPECT_EQ(send(R"({"op":"text","path":"面板/输入"})")["text"], c.kept);
    }

    EXPECT_EQ(send(R"({"op":"press","path":"面板/长按"})")["ok"], true);
    EXPECT_TRUE(engine_->find("面板/长按")->pointer()->held());
    engine_->find("面板/长按")->setActive(false);  // hidden while held: the finger still comes up
    EXPECT_EQ(send(R"({"op":"press","path":"面板/长按"})")["error"], "node '面板/长按' is hidden");
    EXPECT_EQ(send(R"({"op":"release","path":"面板/长按"})")["ok"], true);
    EXPECT_EQ(counters_.downs, 1);
    EXPECT_EQ(counters_.ups, 1);
}

TEST_F(DriverTest, ReadsTextFindsNamesAndShowsTheTree) {
    EXPECT_EQ(send(R"({"op":"text","path":"面板/文字"})")["text"], "<color=#00FF01FF>你好</color>");
    EXPECT_EQ(send(R"({"op":"text","path":"面板/密码"})")["text"], "••••");  // never the secret itself

    // Hidden nodes are left out, and the order is the tree's.
    EXPECT_EQ(send(R"({"op":"find","name":"重名"})")["paths"], json::parse(R"(["面板/重名","重名"])"));
    EXPECT_EQ(send(R"({"op":"find","name":"无"})")["paths"], json::array());
    // The button under the locked group is listed: find leaves out what is hidden, not what
    // refuses clicks.
    EXPECT_EQ(send(R"({"op":"find","name":"按钮"})")["paths"],
              json::parse(R"(["面板/按钮","组/内层/按钮","开组/按钮"])"));

    // 0.1f widened to double is 0.10000000149..., which does not equal the 0.1 expected below; the
    // reply has to carry the short decimal form of the float.
    engine_->find("面板/按钮")->setRect({10, 20, 300.5f, 0.1f});
    json tree = send(R"({"op":"tree"})")["tree"];
    ASSERT_TRUE(tree["children"].is_array());
    const json& panel = tree["children"][0];
    EXPECT_EQ(panel["name"], "面板");
    const json& b = panel["children"][0];
    EXPECT_EQ(b["name"], "按钮");
    EXPECT_EQ(b["id"], engine_->find("面板/按钮")->id());
    EXPECT_EQ(b["active"], true);
    EXPECT_EQ(b["rect"], json::parse(R"({"x":10.0,"y":20.0,"w":300.5,"h":0.1})"));
    EXPECT_EQ(b["widgets"], json::parse(R"({"button":{"interactable":true}})"));
    EXPECT_EQ(panel["children"][2]["active"], false);
    const json& text = panel["children"][3]["widgets"]["text"];
    // The scene sets only the text, so these are the widget's defaults; the colour tag inside the
    // text does not change them.
    EXPECT_EQ(text["color"], "#FFFFFFFF");
    EXPECT_EQ(text["size"], 30);
    EXPECT_EQ(tree["children"][2]["widgets"]["group"]["interactable"], false);
    EXPECT_EQ(tree["children"][1]["children"][0]["active"], true);  // own flag; the parent hides it
}

TEST_F(DriverTest, RecordSetSceneBackAndQuit) {
    EXPECT_EQ(send(R"({"op":"record"})")["record"], "{\"金币\":1000.0}");
    EXPECT_EQ(send(R"({"op":"set","field":"金币","value":5})")["ok"], true);
    EXPECT_EQ(send(R"({"op":"record"})")["record"], "{\"金币\":5}");
    EXPECT_EQ(send(R"({"op":"scene"})"), json::parse(R"({"ok":true,"scene":"测试"})"));
    EXPECT_EQ(send(R"({"op":"back"})"), json::parse(R"({"ok":true})"));
    record_.reset();
    EXPECT_NE(send(R"({"op":"record"})")["error"].get<std::string>().find("no live record"),
              std::string::npos);
    EXPECT_EQ(send(R"({"op":"quit"})"), json::parse(R"({"ok":true})"));
    EXPECT_EQ(quits_, 1);
    EXPECT_TRUE(driver_->finished());
}

TEST_F(DriverTest, BackKeyReachesTheNextFrame) {
    // Sent before the watcher exists. No frame runs between requests, so the press is still
    // waiting when the step request starts; two steps last 2.4 frames, enough for at least one
    // update.
    send(R"({"op":"back"})");
    bool seen = false;
    engine_->find("面板")->addComponent<BackWatcher>(seen);
    send(R"({"op":"step","n":2})");
    EXPECT_TRUE(seen);
}

// The line reader: requests split across reads, CRLF endings, a last line without a line break, and
// the quit at the end of input.
TEST(HeadlessLoop, ReadsLinesAndQuitsAtTheEnd) {
    char tmpl[] = "/tmp/idle-driver-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    {
        plat::Engine engine(plat::EngineConfig{dir, 1, 0});
        int quits = 0;
        auto quit = [&] {
            ++quits;
            engine.quit();
        };
        app::Driver driver(engine, {quit, {}, {}});
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        // The first write stops in the middle of the word scene, so the loop has to keep the half
        // line until the rest arrives.
        std::string input = "{\"op\":\"step\",\"n\":2}\r\n{\"op\":\"sc";
        std::thread writer([&] {
            (void)!write(in[1], input.data(), input.size());
            // Gives the reader time to take the first part by itself; written at once, both parts
            // could arrive in one read.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::string rest = "ene\"}\nbad\n{\"op\":\"step\",\"n\":1}";
            (void)!write(in[1], rest.data(), rest.size());
            // Closing the write end is what ends the input; without it runHeadless would wait for
            // more and never return.
            close(in[1]);
        });
        std::atomic<bool> stop{false};
        EXPECT_EQ(app::runHeadless(driver, in[0], out[1], stop, quit), 0);
        writer.join();
        close(out[1]);
        std::string replies;
        char buf[4096];
        for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) replies.append(buf, size_t(n));
        close(in[0]);
        close(out[0]);
        std::vector<std::string> lines;
        for (size_t p = 0, q; (q = replies.find('\n', p)) != std::string::npos; p = q + 1)
            lines.push_back(replies.substr(p, q - p));
        ASSERT_EQ(lines.size(), 4u) << replies;
        EXPECT_EQ(lines[0], R"({"ok":true,"steps":2})");
        EXPECT_EQ(lines[1], R"({"ok":true,"scene":""})");
        EXPECT_EQ(json::parse(lines[2])["ok"], false);
        EXPECT_EQ(lines[3], R"({"ok":true,"steps":3})");
        EXPECT_EQ(quits, 1);
    }
    // The block has closed, so driver and engine are gone before their directory.
    std::filesystem::remove_all(dir);
}

}  // namespace
