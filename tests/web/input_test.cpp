// Input from a tab: what parses, what reaches the game, and that a refused input changes nothing.
#include "tests/web/web_fixture.h"

namespace {

using app::web::InputEvent;
using app::web::parseInput;

struct Bad {
    const char* message;
    const char* reason;  // part of the reason given
};

TEST(ParseInput, RefusesMalformedAndUnknownMessages) {
    // Each reason ties a message to the check that should stop it, so a message refused for some
    // other cause fails the test. The 1e300 is valid JSON and fits a double, but lies far above
    // the largest float, about 3.4e38.
    const Bad kBad[] = {
        {"", "not a JSON object"},
        {"{", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {"\"click\"", "not a JSON object"},
        {R"({"t":"click","id":1})", "version"},
        {R"({"v":2,"t":"click","id":1})", "version"},
        {R"({"v":"1","t":"click","id":1})", "version"},
        {R"({"v":1,"id":1})", "no message type"},
        {R"({"v":1,"t":7,"id":1})", "no message type"},
        {R"({"v":1,"t":"explode","id":1})", "unknown message type"},
        {R"({"v":1,"t":"click"})", "no node id"},
        {R"({"v":1,"t":"click","id":0})", "no node id"},
        {R"({"v":1,"t":"click","id":-3})", "no node id"},
        {R"({"v":1,"t":"click","id":"5"})", "no node id"},
        {R"({"v":1,"t":"click","id":1.5})", "no node id"},
        {R"({"v":1,"t":"toggle","id":1})", "toggle without on"},
        {R"({"v":1,"t":"toggle","id":1,"on":1})", "toggle without on"},
        {R"({"v":1,"t":"slider","id":1})", "no value"},
        {R"({"v":1,"t":"slider","id":1,"value":"0.5"})", "no value"},
        {R"({"v":1,"t":"slider","id":1,"value":1e300})", "out of range"},
        {R"({"v":1,"t":"input","id":1})", "input without text"},
        {R"({"v":1,"t":"input","id":1,"text":5})", "input without text"},
        {R"({"v":1,"t":"input","id":1,"text":"a","more":1})", "more is not true or false"},
    };
    for (const Bad& b : kBad) {
        // Fresh for each row, so a reason left by the row before cannot match.
        std::string why;
        EXPECT_FALSE(parseInput(b.message, &why)) << b.message;
        EXPECT_NE(why.find(b.reason), std::string::npos) << b.message << " gave: " << why;
    }
    std::string why;
    // The pieces join into well-formed JSON with 5000 bytes of text, which leaves length as the
    // only ground for refusal.
    EXPECT_FALSE(parseInput(R"({"v":1,"t":"input","id":1,"text":")" + std::string(5000, 'a') + "\"}", &why));
    EXPECT_NE(why.find("too long"), std::string::npos);
}

TEST(ParseInput, ReadsEveryKind) {
    // The unknown key extra does not spoil the message, and a null reason pointer is accepted.
    auto click = parseInput(R"({"v":1,"t":"click","id":42,"extra":true})", nullptr);
    ASSERT_TRUE(click);
    EXPECT_EQ(click->kind, InputEvent::Kind::Click);
    EXPECT_EQ(click->id, 42u);
    auto toggle = parseInput(R"({"v":1,"t":"toggle","id":3,"on":true})", nullptr);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->on);
    auto slider = parseInput(R"({"v":1,"t":"slider","id":3,"value":0.25})", nullptr);
    ASSERT_TRUE(slider);
    // 0.25 is a power of two, so float holds it exactly and plain equality is enough.
    EXPECT_EQ(slider->value, 0.25f);
    auto text = parseInput(R"({"v":1,"t":"input","id":3,"text":"张三"})", nullptr);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "张三");
    // A message without more counts as the whole text.
    EXPECT_FALSE(text->more);
    auto piece = parseInput(R"({"v":1,"t":"input","id":3,"text":"张","more":true})", nullptr);
    ASSERT_TRUE(piece);
    EXPECT_TRUE(piece->more);
    // Back is meant for the game as a whole, so it carries no node id.
    auto back = parseInput(R"({"v":1,"t":"back"})", nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, InputEvent::Kind::Back);
}

// Widgets with counters, to see what reached the game.
class ApplyInput : public webtest::EngineFixture {
  protected:
    // The buttons share one click counter, so a single check for zero covers the grey, hidden and
    // grouped ones together. The base SetUp runs first, since the widgets hang from root().
    void SetUp() override {
        EngineFixture::SetUp();
        plat::Node& s = root().addChild("屏幕");
        button = &s.addChild("按钮");
        button->addButton().onClick([this] { ++clicks; });
        off = &s.addChild("灰按钮");
        off->addButton().onClick([this] { ++clicks; });
        off->button()->setInteractable(false);
        hidden = &s.addChild("隐藏");
        hidden->addButton().onClick([this] { ++clicks; });
        hidden->setActive(false);
        plat::Node& group = s.addChild("组");
        // The button inside stays interactable itself; only the group above it says no.
        group.addDisplayGroup().setInteractable(false);
        grouped = &group.addChild("组内按钮");
        grouped->addButton().onClick([this] { ++clicks; });
        holder = &s.addChild("长按");
        holder->addPointer().onDown([this] { ++downs; });
        holder->pointer()->onUp([this] { ++ups; });
        toggle = &s.addChild("开关");
        toggle->addToggle().onChange([this](bool) { ++changes; });
        slider = &s.addChild("滑动条");
        slider->addSlider().setRange(0, 10);
        scroll = &s.addChild("滚动条");
        scroll->addScrollbar();
        field = &s.addChild("输入框");
        field->addInputField().setCharacterLimit(3);
        field->inputField()->onEndEdit([this](const std::string& t) { ended = t; });
    }
    // Parses the message, then applies it to the engine. A false can come from either stage, and
    // why tells which rule stopped it.
    bool apply(const std::string& msg, std::string* why = nullptr) {
        auto ev = parseInput(msg, why);
        return ev && app::web::applyInput(engine(), *ev, why);
    }
    // Extra is pasted in after the id and must bring its own leading comma: for node 7, toggle
    // with ,"on":true gives {"v":1,"t":"toggle","id":7,"on":true}.
    static std::string msg(const char* kind, plat::Node* n, const std::string& extra = "") {
        return R"({"v":1,"t":")" + std::string(kind) + R"(","id":)" + std::to_string(n->id()) + extra + "}";
    }

    // Set in SetUp and owned by the scene tree, not by the fixture.
    plat::Node *button, *off, *hidden, *grouped, *holder, *toggle, *slider, *scroll, *field;
    int clicks = 0, downs = 0, ups = 0, changes = 0;
    std::string ended;
};

TEST_F(ApplyInput, ReachesTheWidgetsAsATouchWould) {
    EXPECT_TRUE(apply(msg("click", button)));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(apply(msg("down", holder)));
    EXPECT_TRUE(holder->pointer()->held());
    EXPECT_TRUE(apply(msg("down", holder)));  // a second finger does not press twice
    EXPECT_TRUE(apply(msg("up", holder)));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_TRUE(apply(msg("toggle", toggle, R"(,"on":true)")));
    EXPECT_TRUE(toggle->toggle()->isOn());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(apply(msg("slider", slider, R"(,"value":12.5)")));
    EXPECT_EQ(slider->slider()->value(), 10.0f);  // clamped to the slider's range
    // A value below the bar's range is accepted and pulled up to 0, not refused.
    EXPECT_TRUE(apply(msg("scroll", scroll, R"(,"value":-1)")));
    EXPECT_EQ(scroll->scrollbar()->value(), 0.0f);
    // Five characters of one UTF-16 unit each against a limit of 3: the first three stay, and the
    // end-edit callback gets the shortened text.
    EXPECT_TRUE(apply(msg("input", field, R"(,"text":"张三丰大侠")")));
    EXPECT_EQ(field->inputField()->text(), "张三丰");  // the field's limit counts UTF-16 units
    EXPECT_EQ(ended, "张三丰");
}

TEST_F(ApplyInput, RefusesWhatAPlayerCouldNotTouch) {
    struct Refused {
        std::string message;
        const char* reason;
    };
    // Rows for the wrong kind of widget matter too: an id that exists is not enough, the node must
    // carry the component the message is for.
    const Refused kRefused[] = {
        {msg("click", off), "not interactable"},
        {msg("click", hidden), "hidden"},
        {msg("click", grouped), "group"},
        {msg("click", toggle), "has no button"},
        {msg("toggle", button, R"(,"on":true)"), "has no toggle"},
        {msg("slider", toggle, R"(,"value":1)"), "has no slider"},
        {msg("input", button, R"(,"text":"x")"), "has no input field"},
        {msg("down", button), "no pointer"},
        {R"({"v":1,"t":"click","id":999999})", "no node"},
    };
    for (const Refused& r : kRefused) {
        std::string why;
        EXPECT_FALSE(apply(r.message, &why)) << r.message;
        EXPECT_NE(why.find(r.reason), std::string::npos) << r.message << " gave: " << why;
    }
    // A refusal that came after the widget had already reacted would show up here.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(toggle->toggle()->isOn());
    EXPECT_EQ(field->inputField()->text(), "");
}

TEST_F(ApplyInput, AReleaseGetsThroughAfterTheButtonHides) {
    ASSERT_TRUE(apply(msg("down", holder)));
    // A press on a hidden node is refused, but the matching release must pass, or the pointer
    // would stay held with nobody able to let go.
    holder->setActive(false);
    EXPECT_TRUE(apply(msg("up", holder)));
    EXPECT_FALSE(holder->pointer()->held());
    EXPECT_EQ(ups, 1);
}

TEST_F(ApplyInput, BackPressesTheBackKey) {
    bool seen = false;
    struct Watch : plat::Component {
        bool* seen;
        // Latches, so a later frame without the key cannot clear it.
        void update(float) override { *seen = *seen || engine().backPressed(); }
    };
    root().addChild("监视").addComponent<Watch>().seen = &seen;
    EXPECT_TRUE(apply(R"({"v":1,"t":"back"})"));
    // The key is only seen by components when a frame updates them.
    frame();
    EXPECT_TRUE(seen);
}

}  // namespace

namespace {

// Builds the event directly, so the joining is tested apart from parsing.
InputEvent piece(plat::NodeId id, std::string text, bool more) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Text;
    ev.id = id;
    ev.text = std::move(text);
    ev.more = more;
    return ev;
}

// A pasted save longer than one message: its pieces come out as one entry, and pieces that never make
// a whole entry never reach a field.
TEST(TextPieces, JoinLongEntriesAndDropWhatIsNeverWhole) {
    app::web::TextPieces p;
    std::string why;
    InputEvent click;
    click.id = 9;
    // A short entry and other input go straight through.
    EXPECT_EQ(p.add(piece(3, "短", false), &why)->text, "短");
    EXPECT_EQ(p.add(click, &why)->kind, InputEvent::Kind::Click);

    EXPECT_FALSE(p.add(piece(3, "ab", true), &why));
    // An empty result with no reason means waiting; an empty result with a reason means dropped.
    EXPECT_EQ(why, "") << "more is to come";
    EXPECT_EQ(p.add(click, &why)->kind, InputEvent::Kind::Click) << "a tap between pieces keeps them";
    EXPECT_FALSE(p.add(piece(3, "存档", true), &why));
    auto whole = p.add(piece(3, "cd", false), &why);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->id, 3u);
    EXPECT_EQ(whole->text, "ab存档cd");
    EXPECT_FALSE(whole->more);

    // Pieces for one field, then a piece for another: the first entry was never whole.
    EXPECT_FALSE(p.add(piece(3, "lost", true), &why));
    // An entry for field 4 ends the wait for field 3, whose piece is thrown away.
    EXPECT_EQ(p.add(piece(4, "kept", false), &why)->text, "kept");
    EXPECT_EQ(p.add(piece(3, "alone", false), &why)->text, "alone") << "nothing of the lost entry is left";

    // Past the cap the entry is dropped, and the next one starts afresh.
    const std::string block(app::web::kMaxInputText, 'x');
    std::optional<InputEvent> last;
    // sent is the length before each add, so the last round goes past the cap: were the cap three
    // blocks, the fourth add would start at sent = 3 blocks and bring the total to 4.
    for (size_t sent = 0; sent <= app::web::kMaxPastedText; sent += block.size()) {
        last = p.add(piece(5, block, true), &why);
        if (!why.empty()) break;
    }
    EXPECT_FALSE(last);
    EXPECT_EQ(why, "pasted text too long");
    EXPECT_EQ(p.add(piece(5, "end", false), &why)->text, "end");
}

}  // namespace
