// The pass keeps the components it runs between passes; these check that it still runs exactly the
// started, runnable ones in creation order when flags change in the middle of a pass and when
// components come and go between passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/component.h"
#include "platform/gcc_warnings.h"

namespace {

using Log = std::vector<std::string>;

// Logs its name on every fixed step and frame; an optional action runs on its fixed step first.
struct Named : plat::Component {
    Log* log;
    std::string name;
    std::function<void()> action;
    Named(Log* l, std::string n) : log(l), name(std::move(n)) {}
    void fixedUpdate() override {
        if (action) action();
        log->push_back(name);
    }
    void start() override {
        if (logStarts) log->push_back(name + "+");
    }
    void update(float) override { log->push_back(name + "'"); }
    bool logStarts = false;
};

// The fixed steps of the next step, frames left out.
Log stepOnce(plat::Engine& e, Log& log) {
    log.clear();
    e.loop().advanceTicks(plat::Loop::kStepTicks);
    Log steps;
    for (const std::string& s : log)
        if (s.back() != '\'') steps.push_back(s);
    return steps;
}

TEST(EngineDispatch, FlagsChangedInAPassTakeEffectForTheRestOfIt) {
    Log log;
    TempEngine e;
    plat::Node& root = e->root();
    Named& a = root.addChild("a").addComponent<Named>(&log, "a");
    plat::Node& bn = root.addChild("b");
    Named& b = bn.addComponent<Named>(&log, "b");
    plat::Node& cn = root.addChild("c");
    cn.addComponent<Named>(&log, "c");
    plat::Node& dn = root.addChild("d");
    dn.addComponent<Named>(&log, "d");
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "b", "c", "d"}));

    dn.setActive(false);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "b", "c"}));

    // An earlier component hides a later one and shows another: the hidden one is skipped and the
    // shown one runs in its place in creation order, in this same pass.
    a.action = [&] {
        cn.setActive(false);
        dn.setActive(true);
    };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "b", "d"}));
    a.action = nullptr;

    // A later component disabled, then a destroyed one, by an earlier one in the same pass.
    a.action = [&] { b.setEnabled(false); };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "d"}));
    a.action = [&] {
        b.setEnabled(true);
        bn.destroy();
    };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "d"}));
    a.action = nullptr;
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "d"}));
    cn.setActive(true);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "c", "d"}));
}

TEST(EngineDispatch, ComponentsComingAndGoingKeepCreationOrder) {
    Log log;
    TempEngine e;
    plat::Node& root = e->root();
    root.addChild("first").addComponent<Named>(&log, "first");
    // Waits hidden from the start: it starts, and then runs, only once shown.
    plat::Node& late = root.addChild("late");
    late.setActive(false);
    late.addComponent<Named>(&log, "late");
    Named& spawner = root.addChild("spawner").addComponent<Named>(&log, "spawner");
    int made = 0;
    std::vector<plat::Node*> spawned;
    spawner.action = [&] {
        // A short-lived component every step, like a floating number; the oldest goes after two.
        // g++ 12 at -O3 takes the insert of "text" + std::string&& for an overlapping copy.
        IDLE_GCC_FALSE_WARNING_BEGIN("-Wrestrict")
        plat::Node& n = root.addChild("s" + std::to_string(made));
        n.addComponent<Named>(&log, "s" + std::to_string(made++));
        IDLE_GCC_FALSE_WARNING_END
        spawned.push_back(&n);
        if (spawned.size() > 2) {
            spawned.front()->destroy();
            spawned.erase(spawned.begin());
        }
    };
    // A component made in a pass runs from the next one; one destroyed earlier in a pass is skipped.
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "spawner"}));
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "spawner", "s0"}));
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "spawner", "s1"}));
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "spawner", "s2"}));
    late.setActive(true);
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "late", "spawner", "s3"}));
    // Stop spawning but keep the last two a while, then destroy them between passes.
    spawner.action = nullptr;
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "late", "spawner", "s3", "s4"}));
    for (plat::Node* n : spawned) n->destroy();
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "late", "spawner"}));
    EXPECT_EQ(stepOnce(*e, log), (Log{"first", "late", "spawner"}));
    // Frames run the same list.
    log.clear();
    e->loop().advanceTicks(5 * plat::Loop::kStepTicks);
    Log frames;
    for (const std::string& s : log)
        if (s.back() == '\'') frames.push_back(s);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(Log(frames.begin(), frames.begin() + 3), (Log{"first'", "late'", "spawner'"}));
}

TEST(EngineDispatch, ShowingHidingAndMovingSubtreesRunExactlyTheShownComponents) {
    Log log;
    TempEngine e;
    plat::Node& root = e->root();
    Named& a = root.addChild("a").addComponent<Named>(&log, "a");
    plat::Node& panel = root.addChild("panel");
    panel.addChild("inner").addComponent<Named>(&log, "inner");
    plat::Node& off = panel.addChild("off");
    off.setActive(false);
    off.addComponent<Named>(&log, "off");
    plat::Node& holder = root.addChild("holder");
    holder.setActive(false);
    plat::Node& moved = holder.addChild("moved");
    moved.addComponent<Named>(&log, "moved");
    root.addChild("last").addComponent<Named>(&log, "last");
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "last"}));

    panel.setActive(false);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "last"}));
    // A child shown under a hidden parent stays hidden until the parent shows; one hidden itself stays
    // hidden when its parent shows.
    off.setActive(true);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "last"}));
    off.setActive(false);
    panel.setActive(true);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "last"}));

    // Moved under a shown parent it starts and runs, in creation order; moved back it stops.
    moved.setParent(panel);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "moved", "last"}));
    moved.setParent(holder);
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "last"}));
    // The same moves by an earlier component take effect in that same pass.
    a.action = [&] { moved.setParent(panel); };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "moved", "last"}));
    a.action = [&] {
        moved.setParent(holder);
        panel.setActive(false);
        off.setActive(true);
    };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "last"}));
    // Shown for the first time in a pass, one never started waits for the next pass to start.
    a.action = [&] { panel.setActive(true); };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "last"}));
    a.action = nullptr;
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "inner", "off", "last"}));
}

TEST(EngineDispatch, ARestartedComponentStartsAgainFromTheNextPass) {
    Log log;
    TempEngine e;
    plat::Node& root = e->root();
    Named& a = root.addChild("a").addComponent<Named>(&log, "a");
    Named& b = root.addChild("b").addComponent<Named>(&log, "b");
    b.logStarts = true;
    e->loop().advanceTicks(plat::Loop::kStepTicks);
    // Restarted by an earlier component, it sits out the rest of the pass, as a new one would.
    a.action = [&] { b.restart(); };
    EXPECT_EQ(stepOnce(*e, log), (Log{"a"}));
    a.action = nullptr;
    log.clear();
    e->loop().advanceTicks(plat::Loop::kStepTicks);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "b+") << "start runs first, on the next pass, a frame here";
    EXPECT_EQ(stepOnce(*e, log), (Log{"a", "b"}));
}

}  // namespace
