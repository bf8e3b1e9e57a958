// One table of player input run through both ways input reaches the game, the headless driver (by
// path) and the web view (by node id): each case must come out the same in both.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/web_protocol.h"
#include "web_fixture.h"

using nlohmann::json;

namespace {

struct Seen {
    int clicks = 0, downs = 0, ups = 0;
    std::string typed;
    float scroll = 1;  // the list's bar; 1 is the top
};

// A page of controls in each state that decides whether a touch gets through.
void buildPage(plat::Node& root, Seen& seen) {
    plat::Node& page = root.addChild("页面");
    auto button = [&](plat::Node& parent, const char* name) -> plat::Node& {
        plat::Node& n = parent.addChild(name);
        n.addButton().onClick([&seen] { ++seen.clicks; });
        return n;
    };
    button(page, "按钮");
    button(page, "隐藏").setActive(false);
    plat::Node& locked = page.addChild("锁定组");
    locked.addDisplayGroup().setInteractable(false);
    button(locked.addChild("内层"), "按钮");
    plat::Node& through = page.addChild("透过组");
    through.addDisplayGroup().setBlocksInput(false);
    button(through, "按钮");
    plat::Pointer& held = page.addChild("长按").addPointer();
    held.onDown([&seen] { ++seen.downs; });
    held.onUp([&seen] { ++seen.ups; });
    plat::InputField& name = page.addChild("名字").addInputField();
    name.setCharacterLimit(4);
    name.onEndEdit([&seen](const std::string& t) { seen.typed = t; });
    // A scroll view: rows in its content, its bar beside them, half of the content in view, so the
    // bar's whole travel is its own length of 400.
    plat::Node& list = page.addChild("列表");
    button(list.addChild("内容"), "行");
    plat::Node& bar = list.addChild("滚动");
    bar.setRect({0, 0, 20, 400});
    bar.addScrollbar().setSize(0.5f);
    bar.scrollbar()->setValue(1);
    bar.scrollbar()->onChange([&seen](float v) { seen.scroll = v; });
}

// One step of a case: an input, or the page closing under the player's finger.
struct Step {
    const char* op;  // click, press, release, input, swipe, or close (hides the node)
    const char* path;
    const char* text = "";
    bool accepted = true;
    float dy = 0;  // swipe
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    Seen expected;
};

const Case kCases[] = {
    {"a plain button", {{"click", "页面/按钮"}}, {.clicks = 1}},
    {"a hidden node", {{"click", "页面/隐藏", "", false}}, {}},
    {"inside a display group that is not interactable", {{"click", "页面/锁定组/内层/按钮", "", false}}, {}},
    {"inside a display group that lets touches through", {{"click", "页面/透过组/按钮", "", false}}, {}},
    {"a held button released after its page closed",
     {{"press", "页面/长按"}, {"close", "页面"}, {"press", "页面/长按", "", false}, {"release", "页面/长按"}},
     {.downs = 1, .ups = 1}},
    {"a release with nothing held", {{"release", "页面/长按", "", false}}, {}},
    {"a second press on a held button", {{"press", "页面/长按"}, {"press", "页面/长按"}}, {.downs = 1}},
    // The name field takes four UTF-16 units; an emoji is two and is never split.
    {"Chinese within the limit", {{"input", "页面/名字", "道友你好"}}, {.typed = "道友你好"}},
    {"Chinese past the limit", {{"input", "页面/名字", "一二三四五"}}, {.typed = "一二三四"}},
    {"emoji count two units each", {{"input", "页面/名字", "😀😀😀"}}, {.typed = "😀😀"}},
    {"a pair that does not fit is left out whole", {{"input", "页面/名字", "abc😀"}}, {.typed = "abc"}},
    {"a pair between single units", {{"input", "页面/名字", "a😀bc"}}, {.typed = "a😀b"}},
    {"a four-unit family of pairs", {{"input", "页面/名字", "👍🏽x"}}, {.typed = "👍🏽"}},
    // A finger drawn up a row scrolls down the list as far as it went, and no further than the end.
    {"a swipe up a row of a list", {{"swipe", "页面/列表/内容/行", "", true, -100}}, {.scroll = 0.75f}},
    {"a swipe down at the top stays there", {{"swipe", "页面/列表/内容/行", "", true, 50}}, {}},
    {"a swipe past the end",
     {{"swipe", "页面/列表/内容/行", "", true, -100}, {"swipe", "页面/列表", "", true, -900}},
     {.scroll = 0}},
    {"a swipe outside any scroll view", {{"swipe", "页面/按钮", "", false, -100}}, {}},
    {"a swipe in a list whose bar is hidden",
     {{"close", "页面/列表/滚动"}, {"swipe", "页面/列表/内容/行", "", false, -100}},
     {}},
};

// Runs one step; true when the game took it.
using Path = std::function<bool(plat::Engine&, const Step&)>;

bool viaDriver(plat::Engine& engine, const Step& s) {
    app::Driver driver(engine, {});
    json req{{"op", s.op}, {"path", s.path}};
    if (std::string(s.op) == "input") req["text"] = s.text;
    if (std::string(s.op) == "swipe") req["dy"] = s.dy;
    return json::parse(driver.handle(req.dump()))["ok"].get<bool>();
}

bool viaWebView(plat::Engine& engine, const Step& s) {
    plat::Node* n = engine.find(s.path);
    if (!n) return false;
    const std::string op = s.op;
    json msg{{"v", app::web::kProtocolVersion},
             {"t", op == "press"     ? "down"
                   : op == "release" ? "up"
                                     : op},
             {"id", n->id()}};
    if (op == "input") msg["text"] = s.text;
    if (op == "swipe") msg["value"] = s.dy;
    std::string why;
    auto ev = app::web::parseInput(msg.dump(), &why);
    return ev && app::web::applyInput(engine, *ev, &why);
}

class PlayerInput : public webtest::EngineFixture {};

TEST_F(PlayerInput, TheDriverAndTheWebViewAgreeOnEveryCase) {
    const std::pair<const char*, Path> paths[] = {{"driver", viaDriver}, {"web view", viaWebView}};
    for (const Case& c : kCases) {
        for (const auto& [pathName, run] : paths) {
            TearDown();
            SetUp();
            Seen seen;
            buildPage(root(), seen);
            for (const Step& s : c.steps) {
                if (std::string(s.op) == "close") {
                    engine().find(s.path)->setActive(false);
                    continue;
                }
                EXPECT_EQ(run(engine(), s), s.accepted)
                    << c.name << ", " << pathName << ": " << s.op << " " << s.path;
            }
            EXPECT_EQ(seen.clicks, c.expected.clicks) << c.name << ", " << pathName;
            EXPECT_EQ(seen.downs, c.expected.downs) << c.name << ", " << pathName;
            EXPECT_EQ(seen.ups, c.expected.ups) << c.name << ", " << pathName;
            EXPECT_EQ(seen.typed, c.expected.typed) << c.name << ", " << pathName;
            EXPECT_FLOAT_EQ(seen.scroll, c.expected.scroll) << c.name << ", " << pathName;
        }
    }
}

}  // namespace
