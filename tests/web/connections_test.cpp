// The web view's connection caps: a new connection takes the place of the idlest waiting one, never of
// a busy one or a tab, and every place is given back exactly once.
#include "app/web_connections.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using app::web::ConnectionTable;

// Connections by name; a closed one records that it was closed, as the server's socket would.
class Crowd {
  public:
    Crowd(size_t total, size_t perAddress) : table(total, perAddress) {}
    // Admits `name` from `address`, waiting for a request; false when refused.
    bool open(const std::string& name, const std::string& address, bool waiting = true) {
        size_t closed = 0;
        auto t = table.admit(address, &closed);
        lastClosed = closed;
        if (!t) return false;
        if (waiting) t->waiting([this, name] { closedNames.push_back(name); });
        tickets[name] = std::move(t);
        return true;
    }
    ConnectionTable table;
    std::map<std::string, std::unique_ptr<ConnectionTable::Ticket>> tickets;
    std::vector<std::string> closedNames;
    size_t lastClosed = 0;
};

TEST(Connections, ANewConnectionTakesThePlaceOfTheIdlestWaitingOne) {
    Crowd c(4, 2);
    ASSERT_TRUE(c.open("a1", "A"));
    ASSERT_TRUE(c.open("a2", "A"));
    // A's cap: the idlest of A's own goes.
    ASSERT_TRUE(c.open("a3", "A"));
    EXPECT_EQ(c.closedNames, std::vector<std::string>{"a1"});
    EXPECT_EQ(c.lastClosed, 1u);
    EXPECT_EQ(c.table.openFrom("A"), 2u);
    // a2 served a request and waits again: now a3 is the idlest.
    c.tickets["a2"]->busy();
    c.tickets["a2"]->waiting([&c] { c.closedNames.push_back("a2"); });
    ASSERT_TRUE(c.open("a4", "A"));
    EXPECT_EQ(c.closedNames, (std::vector<std::string>{"a1", "a3"}));
    // The total cap: the idlest of anyone's goes, whatever its address.
    ASSERT_TRUE(c.open("b1", "B"));
    ASSERT_TRUE(c.open("b2", "B"));
    EXPECT_EQ(c.table.open(), 4u);
    ASSERT_TRUE(c.open("c1", "C"));
    EXPECT_EQ(c.closedNames.back(), "a2");
    EXPECT_EQ(c.table.open(), 4u);
    EXPECT_EQ(c.table.openFrom("A"), 1u);
}

TEST(Connections, BusyConnectionsAndTabsAreNeverClosedToMakeRoom) {
    Crowd c(3, 2);
    ASSERT_TRUE(c.open("tab1", "A", false));
    ASSERT_TRUE(c.open("tab2", "A", false));
    EXPECT_FALSE(c.open("a3", "A")) << "A holds only tabs";
    EXPECT_EQ(c.lastClosed, 0u);
    ASSERT_TRUE(c.open("b1", "B"));
    // The total is reached: B's waiting one goes for C, the tabs stay.
    ASSERT_TRUE(c.open("c1", "C"));
    EXPECT_EQ(c.closedNames, std::vector<std::string>{"b1"});
    c.tickets["c1"]->busy();
    EXPECT_FALSE(c.open("d1", "D")) << "nothing waiting is left";
    EXPECT_TRUE(c.closedNames.size() == 1);
    // A tab going frees its place.
    c.tickets.erase("tab1");
    EXPECT_TRUE(c.open("d1", "D"));
}

TEST(Connections, EveryPlaceIsGivenBackExactlyOnce) {
    Crowd c(2, 2);
    ASSERT_TRUE(c.open("a1", "A"));
    ASSERT_TRUE(c.open("a2", "A"));
    ASSERT_TRUE(c.open("a3", "A"));  // closes a1
    // The closed connection's handlers still run, then it goes: nothing more is counted or freed.
    c.tickets["a1"]->busy();
    c.tickets["a1"]->waiting([] {});
    EXPECT_EQ(c.table.waiting(), 2u);
    c.tickets.erase("a1");
    EXPECT_EQ(c.table.open(), 2u);
    c.tickets.clear();
    EXPECT_EQ(c.table.open(), 0u);
    EXPECT_EQ(c.table.openFrom("A"), 0u);
    EXPECT_EQ(c.table.waiting(), 0u);
}

}  // namespace
