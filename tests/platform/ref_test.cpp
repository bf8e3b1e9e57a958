#include "platform/ref.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_fixture.h"

namespace {

struct Marker : plat::Component {};

// One frame: deferred destruction takes effect at its end.
void frame(TempEngine& e) {
    e->loop().advanceSeconds(1.0 / 60);
}

// Makes nodes under `parent` until one takes `address` (nodes are all one size, so a freed one is
// usually reused at once), or gives up after a few; all stay alive.
std::vector<plat::Node*> fillFreedSlots(plat::Node& parent, uintptr_t address) {
    std::vector<plat::Node*> made;
    for (int i = 0; i < 64; ++i) {
        made.push_back(&parent.addChild("新" + std::to_string(i)));
        if (reinterpret_cast<uintptr_t>(made.back()) == address) break;
    }
    return made;
}

// Every kind of handle a panel keeps to another panel: the panel's root, a node inside it, one of its
// widgets and one of its components. The panel closes and new nodes are made at once after it.
TEST(Ref, EveryKindReadsNullOnceThePanelIsFreedEvenWhenItsAddressIsTaken) {
    TempEngine e;
    plat::Node& bg = e->root().addChild("背景");
    plat::Node& panel = bg.addChild("面板");
    plat::Node& inner = panel.addChild("文本");
    plat::Ref<plat::Node> root = &panel, child = &inner;
    plat::Ref<plat::Text> text = &inner.addText();
    plat::Ref<Marker> component = &panel.addComponent<Marker>();
    const auto oldAddress = reinterpret_cast<uintptr_t>(&inner);

    panel.destroy();
    // Until the frame ends the panel is still there, flagged as going.
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->destroyed());
    frame(e);

    const auto made = fillFreedSlots(bg, oldAddress);
    EXPECT_EQ(root.get(), nullptr);
    EXPECT_EQ(child.get(), nullptr);
    EXPECT_EQ(text.get(), nullptr);
    EXPECT_EQ(component.get(), nullptr);
    EXPECT_FALSE(child);
    EXPECT_TRUE(child.expired());
    for (plat::Node* n : made) {
        EXPECT_NE(child, n);
        EXPECT_EQ(plat::Ref<plat::Node>(n).get(), n);
    }
}

TEST(Ref, EmptyHandlesAndHandlesMadeFromNull) {
    plat::Ref<plat::Node> none;
    plat::Ref<plat::Text> fromNull = static_cast<plat::Text*>(nullptr);
    EXPECT_FALSE(none);
    EXPECT_FALSE(fromNull);
    EXPECT_FALSE(none.expired());
    EXPECT_TRUE(none == nullptr);
}

TEST(Ref, AHandleKeptAcrossEnginesNeverNamesANodeOfALaterOne) {
    plat::Ref<plat::Node> kept;
    {
        TempEngine first;
        kept = &first->root().addChild("背景");
    }
    // A new engine numbers its nodes from the start again, and may sit at the old one's address.
    TempEngine second;
    plat::Node& again = second->root().addChild("背景");
    EXPECT_EQ(kept.get(), nullptr);
    EXPECT_NE(kept, &again);
}

TEST(Ref, CopiesAndConversionsFollowTheSameNode) {
    TempEngine e;
    plat::Node& a = e->root().addChild("a");
    Marker& m = a.addComponent<Marker>();
    plat::Ref<Marker> ref = &m;
    plat::Ref<plat::Component> base = ref;
    plat::Ref<plat::Node> node = &a, copy = node;
    EXPECT_EQ(base.get(), &m);
    EXPECT_EQ(copy, node);
    a.destroy();
    frame(e);
    EXPECT_EQ(base.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
}

// Using a handle whose node is gone is caught in every build, not only under the sanitizers.
TEST(RefDeathTest, UsingAFreedNodeAbortsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TempEngine e;
            plat::Node& n = e->root().addChild("a");
            plat::Ref<plat::Text> text = &n.addText();
            n.destroy();
            frame(e);
            text->setText("x");
        },
        "used after its node was destroyed");
    EXPECT_DEATH(
        {
            plat::Ref<plat::Node> none;
            none->setActive(false);
        },
        "empty node handle");
}

}  // namespace
