// The change stream: a tab that starts from the first snapshot and applies every message always holds
// the live tree, whatever the frame did to it.
#include <functional>
#include <random>

#include "platform/gcc_warnings.h"
#include "tests/web/web_fixture.h"

namespace {

using webtest::EngineFixture;
using webtest::Stream;

// The starting tree:
//   场景 ─ A(text) ─ A1(image)
//        │        └ A2 ─ A21
//        ├ B(button) ─ B1
//        └ C(toggle)
struct Tree {
    plat::Node* scene;
    // Looks the path up afresh on each call, so it follows moves and renames made so far. The
    // result is dereferenced unchecked: the path must exist at that moment.
    plat::Node& at(const char* path) { return *scene->find(path); }
};

Tree buildTree(plat::Node& root) {
    plat::Node& scene = root.addChild("场景");
    scene.setRect({0, 0, 1080, 1920});
    plat::Node& a = scene.addChild("A");
    a.addText().setText("甲<color=#FF0000FF>红</color>");
    a.addChild("A1").addImage().setSprite("guaiwu/creature_1");
    a.addChild("A2").addChild("A21");
    plat::Node& b = scene.addChild("B");
    b.addButton();
    b.addChild("B1");
    scene.addChild("C").addToggle();
    return Tree{&scene};
}

struct Case {
    // Also becomes the test's name once other characters are turned into underscores, so two names
    // must differ in more than punctuation.
    const char* name;
    // One entry per frame; each runs before that frame ends.
    std::vector<std::function<void(Tree&)>> frames;
};

const Case kCases[] = {
    {"add a leaf", {[](Tree& t) { t.at("A").addChild("A3").addText().setText("新"); }}},
    {"add a deep subtree", {[](Tree& t) {
         plat::Node& x = t.at("B/B1").addChild("X");
         x.addImage().setColor({1, 2, 3, 4});
         x.addChild("X1").addChild("X11").addSlider().setValue(0.25f);
         x.addChild("X2");
     }}},
    {"add below a node added earlier in the frame", {[](Tree& t) {
         // The additions alternate between a new parent and an old one: N, then M under the old
         // A2, then N1 back under N.
         plat::Node& n = t.scene->addChild("N");
         t.at("A/A2").addChild("M");
         n.addChild("N1").addChild("N11");
     }}},
    {"remove a leaf", {[](Tree& t) { t.at("A/A1").destroy(); }}},
    {"remove a subtree", {[](Tree& t) { t.at("A").destroy(); }}},
    {"remove a child and its parent", {[](Tree& t) {
         t.at("A/A2/A21").destroy();
         t.at("A/A2").destroy();
     }}},
    {"destroy and recreate under the same name in one frame", {[](Tree& t) {
         // The old and new A share a name and a path, so a tab that matched nodes by name would
         // mix up their texts and children.
         t.at("A").destroy();
         plat::Node& a = t.scene->addChild("A");
         a.addText().setText("新甲");
         a.addChild("A1");
     }}},
    {"add and destroy in one frame", {[](Tree& t) { t.scene->addChild("短命").destroy(); }}},
    {"move to another parent", {[](Tree& t) { t.at("A/A1").setParent(t.at("B")); }}},
    {"move to the front of another parent", {[](Tree& t) { t.at("A/A1").setParent(t.at("B"), 0); }}},
    {"reorder siblings", {[](Tree& t) { t.at("C").setSiblingIndex(0); }}},
    {"move out of a subtree destroyed in the same frame", {[](Tree& t) {
         // A21 has to leave before A is destroyed; it must then survive on the tab although its
         // old ancestors go in the same frame.
         t.at("A/A2/A21").setParent(*t.scene);
         t.at("A").destroy();
     }}},
    {"swap a parent and its child", {[](Tree& t) {
         // The reference is kept because the path A/A2 stops resolving after the move. A2 must
         // leave A first, or A would be put under its own descendant.
         plat::Node& a2 = t.at("A/A2");
         a2.setParent(*t.scene);
         t.at("A").setParent(a2);
     }}},
    {"move a node added in the same frame", {[](Tree& t) { t.scene->addChild("N").setParent(t.at("B")); }}},
    {"move an old node into a new one", {[](Tree& t) {
         plat::Node& n = t.scene->addChild("N");
         t.at("B").setParent(n);
     }}},
    {"properties of every kind", {[](Tree& t) {
         t.at("A").text()->setText("乙");
         t.at("A").text()->setColor({9, 8, 7, 6});
         t.at("A").text()->setAlign(plat::Align::Right);
         // 0.1f has no exact binary form, so this rect also checks that fractions come through the
         // JSON text unchanged.
         t.at("B").setRect({1.5f, 2.25f, 100, 0.1f});
         t.at("C").toggle()->setOn(true);
         t.at("A/A1").image()->setFill(0.5f);
         t.at("A/A2").setActive(false);
         t.at("A/A2/A21").setAnimated(true);
         // Renaming comes last, since B/B1 no longer resolves afterwards.
         t.at("B/B1").setName("改名");
     }}},
    {"widgets added to an existing node", {[](Tree& t) {
         t.at("A/A2").addButton().setInteractable(false);
         t.at("A/A2").addSlider().setValue(0.3f);
         t.at("A/A2").addDisplayGroup().setAlpha(0.5f);
         t.at("A/A2").addPointer();
         t.at("A/A2").addScrollbar().setSize(0.2f);
     }}},
    {"change then destroy in one frame", {[](Tree& t) {
         t.at("A").text()->setText("x");
         t.at("A").destroy();
     }}},
    {"several frames of mixed edits",
     {[](Tree& t) { t.scene->addChild("N").addText().setText("一"); },
      [](Tree& t) {
          // Unlike the one-frame cases, the tab already holds this N from the previous frame, so a
          // real removal and an addition of the same name must both reach it.
          t.at("N").destroy();
          t.scene->addChild("N").addText().setText("二");
          t.at("A/A1").setParent(t.at("C"));
      },
      [](Tree& t) {
          // This path exists only because the previous frame moved A1 under C; the frames of a
          // case build on each other.
          t.at("C/A1").image()->setColor({0, 0, 0, 0});
          t.at("C").setSiblingIndex(0);
          t.at("B").destroy();
      }}},
};

class DiffCase : public EngineFixture, public ::testing::WithParamInterface<Case> {};
class Diff : public EngineFixture {};

// The tree is built before connect, so the first snapshot already holds it. Each round then edits,
// ends the frame, sends and compares, in that order; mismatch gives an empty string when tab and
// tree agree.
TEST_P(DiffCase, TabHoldsTheLiveTreeAfterEveryFrame) {
    Tree tree = buildTree(root());
    Stream stream(engine());
    stream.connect();
    ASSERT_EQ(stream.mismatch(), "");
    int n = 0;
    for (auto& edit : GetParam().frames) {
        edit(tree);
        frame();
        stream.send();
        // Stops at the first frame that differs, as later frames would start from a tab already
        // out of step.
        ASSERT_EQ(stream.mismatch(), "") << "after frame " << n;
        ++n;
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, DiffCase, ::testing::ValuesIn(kCases), [](const auto& param) {
    std::string s;
    // gtest takes only letters, digits and underscores here, so "add a leaf" becomes add_a_leaf.
    // The cast is needed because isalnum is undefined for negative char values.
    for (const char* c = param.param.name; *c; ++c)
        s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return s;
});

// Edits made from inside a frame (a component's update), as the game makes them.
struct Editor : plat::Component {
    std::function<void()> fn;
    void update(float) override {
        // The exchange empties fn before calling it, so an edit runs in one update only, and the
        // callable lives in a temporary that does not depend on the component while it changes the
        // tree.
        if (fn) std::exchange(fn, nullptr)();
    }
};

TEST_F(Diff, EditsInsideAFrameAreSentAfterIt) {
    Tree tree = buildTree(root());
    // The editor sits on the scene node, not on A, which its own edit destroys.
    Editor& ed = tree.scene->addComponent<Editor>();
    Stream stream(engine());
    stream.connect();
    ed.fn = [&] {
        tree.at("A").destroy();
        tree.scene->addChild("A").addChild("A1").addText().setText("重建");
    };
    frame();
    EXPECT_GT(stream.send(), 0u);
    EXPECT_EQ(stream.mismatch(), "");
}

TEST_F(Diff, QuietFramesSendNothing) {
    Tree tree = buildTree(root());
    Stream stream(engine());
    stream.connect();
    frame();
    // Checked after a whole frame has run, so ending a frame is not in itself a change.
    EXPECT_EQ(stream.send(), 0u);
    // Setting what is already there is no change either.
    tree.at("A").text()->setText(tree.at("A").text()->text());
    tree.at("B").setRect(tree.at("B").rect());
    frame();
    EXPECT_EQ(stream.send(), 0u);
}

TEST_F(Diff, AChangeSendsOnlyTheChangedWidget) {
    Tree tree = buildTree(root());
    Stream stream(engine());
    stream.connect();
    tree.at("A").text()->setText("丙");
    frame();
    ASSERT_EQ(stream.send(), 1u);
    auto msg = nlohmann::json::parse(stream.last());
    EXPECT_EQ(msg["v"], app::web::kProtocolVersion);
    // An op reads as kind, node id, changed fields. The size check below proves that the text
    // widget is the only field sent, without the rect or the children.
    const auto& op = msg["ops"][0];
    EXPECT_EQ(op[0], "set");
    EXPECT_EQ(op[1], tree.at("A").id());
    EXPECT_EQ(op[2].size(), 1u) << op.dump();
    EXPECT_EQ(op[2]["tx"]["s"], "丙");
}

// A drifting node goes out once with where it starts and its velocity; the game moving it frame by
// frame sends nothing, a new start sends the new place, and the drift's end the place it reached.
TEST_F(Diff, ADriftSendsItsStartsNotItsFrames) {
    Tree tree = buildTree(root());
    Stream stream(engine());
    stream.connect();
    plat::Node& n = tree.at("A/A2");
    // Takes the changed fields of the first op in the last message, so it is meaningful only after
    // a send that returned 1.
    auto fields = [&] { return nlohmann::json::parse(stream.last())["ops"][0][2]; };
    n.setRect({100, 900, 420, 70});
    n.setDrift(0, -200);
    frame();
    ASSERT_EQ(stream.send(), 1u);
    EXPECT_EQ(fields(), nlohmann::json::parse(R"({"dr":[0,-200],"r":[100,900,420,70]})"));
    for (int i = 1; i <= 5; ++i) {
        // The tab has only the start, y 900, while the live rect goes 890, 880 and on to 850.
        // mismatch stays empty all the same, so a drifting node is not compared by its current
        // rect.
        n.setRect({100, 900 - 10.0f * float(i), 420, 70});
        frame();
        EXPECT_EQ(stream.send(), 0u) << "frame " << i;
        EXPECT_EQ(stream.mismatch(), "");
    }
    EXPECT_EQ(n.rect().y, 850);  // the game's own rect moved all along
    n.setRect({300, 1000, 420, 70});
    // The velocity is the same as before, yet this call is what marks a new start: setRect alone
    // sent nothing in the loop above. As -200 has not changed, only the rect goes out.
    n.setDrift(0, -200);
    frame();
    ASSERT_EQ(stream.send(), 1u);
    EXPECT_EQ(fields(), nlohmann::json::parse(R"({"r":[300,1000,420,70]})"));
    // The final place is set before the drift is ended, and the message must carry both the zero
    // velocity and y 990.
    n.setRect({300, 990, 420, 70});
    n.setDrift(0, 0);
    frame();
    ASSERT_EQ(stream.send(), 1u);
    EXPECT_EQ(fields(), nlohmann::json::parse(R"({"dr":[0,0],"r":[300,990,420,70]})"));
    EXPECT_EQ(stream.mismatch(), "");
}

TEST_F(Diff, APasswordNeverLeavesTheGame) {
    Tree tree = buildTree(root());
    Stream stream(engine());
    stream.connect();
    plat::InputField& f = tree.at("B/B1").addInputField();
    f.setPassword(true);
    f.setTextWithoutNotify("秘密pw");
    frame();
    stream.send();
    EXPECT_EQ(stream.mismatch(), "");
    EXPECT_EQ(stream.last().find("秘密"), std::string::npos) << stream.last();
    // The mask has one star per character, not per byte: 秘密pw is four characters but eight bytes
    // in UTF-8.
    EXPECT_NE(stream.last().find("\"****\""), std::string::npos) << stream.last();
}

TEST_F(Diff, ALateTabGetsTheTreeAsItStands) {
    Tree tree = buildTree(root());
    Stream stream(engine());
    stream.connect();
    tree.at("A/A1").setParent(tree.at("B"));
    tree.scene->addChild("N");
    frame();
    stream.send();
    app::web::TreeModel late;
    stream.join(late);
    // The late tab is compared with a fresh capture of the live tree, not with the first tab, so
    // an error shared by both tabs would still show.
    EXPECT_EQ(late.differenceFrom(app::web::TreeModel::capture(root())), "");
}

// Many frames of random edits of every kind, with a fixed seed.
TEST_F(Diff, RandomEditsKeepTheTabInStep) {
    buildTree(root());
    Stream stream(engine());
    stream.connect();
    std::mt19937 rng(20261223);
    // Plain modulo gives the same picks with every standard library; the sequence of mt19937 is
    // fixed by the standard, while that of uniform_int_distribution is not.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int made = 0;
    for (int f = 0; f < 300; ++f) {
        // Zero to five edits, so some frames stay quiet. The node list is rebuilt for each edit
        // because the one before may have added, moved or destroyed nodes.
        for (int e = pick(6); e > 0; --e) {
            std::vector<plat::Node*> all;
            std::vector<plat::Node*> stack{&root()};
            while (!stack.empty()) {
                plat::Node* n = stack.back();
                stack.pop_back();
                // Destroyed nodes can still be listed as children within the frame, so they are
                // left out of the choice. The root is never destroyed below, which keeps the list
                // from being empty.
                if (!n->destroyed()) all.push_back(n);
                for (auto& ch : n->children()) stack.push_back(ch.get());
            }
            plat::Node* n = all[size_t(pick(int(all.size())))];
            plat::Node* other = all[size_t(pick(int(all.size())))];
            bool isRoot = n == &root();
            switch (pick(9)) {
                case 0:
                case 1:
                    // Counted up before use, so each added node gets a name and a text of its own,
                    // such as n7 with the text 7.
                    ++made;
                    // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
                    IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
                    n->addChild("n" + std::to_string(made)).addText().setText(std::to_string(made));
                    IDLE_GCC_FALSE_WARNING_END
                    break;
                case 2:
                    // The size check keeps a few nodes in the tree for later edits to work on.
                    if (!isRoot && all.size() > 4) n->destroy();
                    break;
                case 3:
                    // The new parent may be n itself or one of its descendants, and the index is
                    // -1, 0 or 1; whatever the tree makes of such a move, the tab must end up the
                    // same.
                    if (!isRoot && !other->destroyed()) n->setParent(*other, pick(3) - 1);
                    break;
                case 4:
                    // The index runs from 0 to 3 and can lie past the last sibling.
                    if (!isRoot) n->setSiblingIndex(pick(4));
                    break;
                case 5:
                    n->setRect({float(pick(1000)), float(pick(1000)) / 7, 10, 10});
                    break;
                case 6:
                    n->setActive(pick(2) == 0);
                    break;
                case 7:
                    // The node may already have an image from an earlier round; the fill runs from
                    // 0 to 1 in tenths.
                    n->addImage().setFill(float(pick(11)) / 10);
                    break;
                case 8:
                    if (!isRoot) {
                        // Destroy and recreate under the same name.
                        plat::Node* parent = n->parent();
                        // Parent and name are fetched before destroy, the name as a copy, so
                        // nothing is read from n afterwards. The root is excluded because it has
                        // no parent to add to.
                        std::string name = n->name();
                        n->destroy();
                        parent->addChild(name).addButton();
                    }
                    break;
            }
        }
        frame();
        stream.send();
        ASSERT_EQ(stream.mismatch(), "") << "after frame " << f;
    }
}

}  // namespace
