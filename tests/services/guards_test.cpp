// Login counters, request rates, connection caps and the login cache, with time passed in.
#include <gtest/gtest.h>

#include "services/accounts.h"
#include "services/connections.h"
#include "services/limits.h"
#include "services/login_guard.h"
#include "services/net.h"

namespace {

constexpr int64_t kMinute = 60000;

// The login counters with a clock the test moves. An attempt that is admitted and then dropped without
// settling is a wrong password: its failure was held when it was admitted.
class LoginGuardTest : public ::testing::Test {
  protected:
    static svc::LoginLimits limits() {
        svc::LoginLimits l;
        l.accountFailures = 5;
        l.addressFailures = 10;
        l.windowMs = 10 * kMinute;
        l.lockMs = 10 * kMinute;
        l.firstDelayMs = 1000;
        l.deviceMs = 60 * kMinute;
        return l;
    }
    svc::LoginAdmission admit(const std::string& account, const std::string& address) {
        svc::LoginAdmission out;
        guard_.admit(account, address, [&](bool ok, svc::LoginAdmission a) {
            EXPECT_TRUE(ok);
            out = std::move(a);
        });
        return out;
    }
    bool tryWrong(const std::string& account, const std::string& address) {
        return admit(account, address).admitted;
    }
    bool tryRight(const std::string& account, const std::string& address) {
        auto a = admit(account, address);
        if (a.admitted) guard_.succeeded(a);
        return a.admitted;
    }

    int64_t now_ = 1'800'000'000'000;
    svc::MemoryLoginGuard guard_{limits(), [this] { return now_; }};
};

TEST_F(LoginGuardTest, AnAddressFailingAcrossAccountsIsLockedForTheLockTime) {
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(tryWrong("name" + std::to_string(i), "10.0.0.1")) << i;
    EXPECT_FALSE(tryWrong("fresh", "10.0.0.1"));
    EXPECT_FALSE(tryRight("fresh", "10.0.0.1"));  // locked before any password is looked at
    EXPECT_TRUE(tryWrong("fresh", "10.0.0.2"));   // other addresses are not touched
    now_ += 10 * kMinute - 1;
    EXPECT_FALSE(tryWrong("other", "10.0.0.1"));
    now_ += 1;
    EXPECT_TRUE(tryWrong("other", "10.0.0.1"));
    EXPECT_FALSE(tryWrong("other2", "10.0.0.1"));  // still at the limit: one try per lock time
    // The window passes after the lock without a failure, and the address starts afresh.
    now_ += 20 * kMinute;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(tryWrong("again" + std::to_string(i), "10.0.0.1")) << i;
}

TEST_F(LoginGuardTest, AnAccountFailingFromAnyAddressesIsSlowedNotLocked) {
    auto from = [](int i) { return "10.1.0." + std::to_string(i); };
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(tryWrong("victim", from(i))) << i;
    // Each further try waits twice as long as the one before, up to the lock time, from whichever
    // address it comes.
    int64_t waited = 0;
    int address = 10;
    for (int64_t wait :
         {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 512000, 600000, 600000}) {
        SCOPED_TRACE(wait);
        EXPECT_FALSE(tryWrong("victim", from(++address)));
        now_ += wait - 1;
        EXPECT_FALSE(tryRight("victim", from(++address)));
        now_ += 1;
        EXPECT_TRUE(tryWrong("victim", from(++address)));
        waited += wait;
    }
    EXPECT_EQ(waited, 2'223'000);
    EXPECT_TRUE(tryWrong("bystander", from(1)));  // the addresses themselves are under their limit
    // Forgotten once the window passes after the last wait without a failure.
    now_ += 20 * kMinute;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(tryWrong("victim", from(i))) << i;
}

TEST_F(LoginGuardTest, ABurstHoldsItsFailuresUntilEachIsSettled) {
    std::vector<svc::LoginAdmission> inFlight;
    for (int i = 0; i < 200; ++i) {
        auto a = admit("victim", "10.2.0.1");
        if (a.admitted) inFlight.push_back(std::move(a));
    }
    EXPECT_EQ(inFlight.size(), 5u);  // none of them answered yet, yet the sixth was refused
    // A right password gives its failure back, which lets exactly one more in.
    guard_.succeeded(inFlight[2]);
    EXPECT_TRUE(tryWrong("victim", "10.2.0.9"));
    EXPECT_FALSE(tryWrong("victim", "10.2.0.9"));
    // An attempt never checked (busy) gives its failure back without vouching for the address.
    guard_.release(inFlight[3]);
    EXPECT_TRUE(tryWrong("victim", "10.2.0.8"));
    EXPECT_FALSE(tryRight("victim", "10.2.0.8"));
}

TEST_F(LoginGuardTest, AnAttemptTimedJustBeforeTheLastOneCountedIsTakenAsAtTheSameTime) {
    // Instances sharing the counters read their clocks a moment apart.
    EXPECT_TRUE(tryWrong("victim", "10.4.0.1"));
    now_ -= 50;
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tryWrong("victim", "10.4.0.1")) << i;
    now_ -= 50;
    EXPECT_FALSE(tryWrong("victim", "10.4.0.1"));
    now_ += 100 + 999;
    EXPECT_FALSE(tryWrong("victim", "10.4.0.1"));
    now_ += 1;
    EXPECT_TRUE(tryWrong("victim", "10.4.0.1"));
}

TEST_F(LoginGuardTest, AnAccountsKnownDeviceIsNeitherLockedNorSlowedByOthers) {
    ASSERT_TRUE(tryRight("victim", "10.3.0.1"));  // the victim's own device, known from now on
    for (int i = 0; i < 40; ++i) tryWrong("victim", "10.3.0.66");
    EXPECT_FALSE(tryWrong("victim", "10.3.0.66"));  // the attacker waits
    EXPECT_FALSE(tryRight("victim", "10.3.0.2"));   // a new device of the victim waits too
    EXPECT_TRUE(tryRight("victim", "10.3.0.1"));
    // Locked addresses hold no sway over a device either: others' failures there do not count.
    for (int i = 0; i < 10; ++i) tryWrong("someone" + std::to_string(i), "10.3.0.1");
    EXPECT_TRUE(tryRight("victim", "10.3.0.1"));
    EXPECT_FALSE(tryRight("someone", "10.3.0.1"));
    // The device's own failures slow only the device.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(tryWrong("victim", "10.3.0.1")) << i;
    EXPECT_FALSE(tryRight("victim", "10.3.0.1"));
    now_ += 1000;
    EXPECT_TRUE(tryRight("victim", "10.3.0.1"));
    // A device is known for deviceMs after its last successful login, then counts as any address.
    now_ += 60 * kMinute;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(tryWrong("victim", "10.3.0.67")) << i;
    EXPECT_FALSE(tryRight("victim", "10.3.0.1"));
}

TEST(RateLimiter, ABurstOfTheMinutesShareThenAnEvenRefill) {
    svc::RateLimiter r(60);  // one a second
    for (int i = 0; i < 60; ++i) EXPECT_TRUE(r.allow("x", 0)) << i;
    EXPECT_FALSE(r.allow("x", 0));
    EXPECT_TRUE(r.allow("y", 0));  // per address
    EXPECT_FALSE(r.allow("x", 999));
    EXPECT_TRUE(r.allow("x", 1000));
    EXPECT_FALSE(r.allow("x", 1000));
}

TEST(ConnectionLimiter, CapsInTotalAndPerAddressAndReleasesWithTheTicket) {
    svc::ConnectionLimiter c(3, 2, 1000);
    auto a1 = c.acquire("a", 0).slot, a2 = c.acquire("a", 0).slot;
    EXPECT_TRUE(a1 && a2);
    auto a3 = c.acquire("a", 0);
    EXPECT_FALSE(a3.slot);
    EXPECT_TRUE(a3.addressFull);
    auto b1 = c.acquire("b", 0).slot;
    EXPECT_TRUE(b1);
    auto c1 = c.acquire("c", 0);  // total reached, and nothing may be closed for it
    EXPECT_FALSE(c1.slot);
    EXPECT_FALSE(c1.addressFull);
    EXPECT_EQ(c.active(), 3);
    a1.reset();
    EXPECT_EQ(c.active(), 2);
    EXPECT_TRUE(c.acquire("c", 0).slot);
}

TEST(ConnectionLimiter, AFullPoolClosesTheLongestUnservedConnectionOfTheBusiestAddress) {
    svc::ConnectionLimiter c(6, 4, 1000);
    std::vector<std::string> closed;
    std::vector<std::shared_ptr<svc::ConnectionSlot>> held;
    auto open = [&](const std::string& address, const std::string& name, int64_t at) {
        auto g = c.acquire(address, at);
        if (g.slot) {
            g.slot->onEvict([&closed, name] { closed.push_back(name); });
            held.push_back(g.slot);
        }
        return g;
    };
    // One address with four slow connections, one with two, one of which is served now and then.
    for (int i = 0; i < 4; ++i) open("flood", "flood" + std::to_string(i), 100 * i);
    open("player", "player0", 0);
    open("player", "player1", 50);
    held[4]->served(2500);

    struct Case {
        int64_t at;
        const char* from;
        bool admitted;
        const char* closes;  // nullptr: nothing closed
    };
    const std::vector<Case> cases = {
        {900, "new", false, nullptr},     // everything within its grace time: the newcomer is refused
        {1000, "new", true, "flood0"},    // the only one past it
        {1099, "new2", true, "player1"},  // the flood's others are still within theirs
        {1300, "new3", true, "flood1"},   // the busiest address first, its longest unserved one
        {3000, "new4", true, "flood2"},
        {3000, "new5", true, "flood3"},  // all hold one now: the longest unserved
        {3000, "new6", true, "new"},     // player0, served at 2500, is spared throughout
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.from) + " at " + std::to_string(k.at));
        closed.clear();
        auto g = open(k.from, k.from, k.at);
        EXPECT_EQ(bool(g.slot), k.admitted);
        EXPECT_EQ(g.madeRoom, k.closes != nullptr);
        EXPECT_EQ(closed, k.closes ? std::vector<std::string>{k.closes} : std::vector<std::string>{});
        EXPECT_EQ(c.active(), 6);
    }
    // A connection closed for room has left the count already; letting go of it later changes nothing.
    held.erase(held.begin());
    EXPECT_EQ(c.active(), 6);
}

TEST(PeerKey, IPv6PeersCountByTheirSlash64) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"203.0.113.7", "203.0.113.7"},
        {"::ffff:203.0.113.7", "203.0.113.7"},  // a v4 client on a dual-stack listener
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::1"},
    };
    for (auto [peer, key] : cases) EXPECT_EQ(svc::peerKey(boost::asio::ip::make_address(peer)), key) << peer;
}

TEST(LoginCache, RemembersAVerifiedPasswordForItsHashAndTime) {
    svc::PasswordTag tag;
    svc::LoginCache cache(2, 10 * kMinute);
    const auto right = tag("a", "pw"), wrong = tag("a", "pw2");
    EXPECT_NE(right, wrong);
    EXPECT_NE(tag("a", "bpw"), tag("ab", "pw"));  // the split between name and password counts
    cache.put("a", right, "$hash1", 0);
    EXPECT_TRUE(cache.check("a", right, "$hash1", 1));
    EXPECT_FALSE(cache.check("a", wrong, "$hash1", 1));
    EXPECT_FALSE(cache.check("b", right, "$hash1", 1));
    EXPECT_FALSE(cache.check("a", right, "$hash2", 1));  // the stored hash changed: forgotten
    EXPECT_FALSE(cache.check("a", right, "$hash1", 2));
    cache.put("a", right, "$hash1", 0);
    EXPECT_FALSE(cache.check("a", right, "$hash1", 10 * kMinute));  // expired
    // Bounded: the oldest entry goes first.
    cache.put("a", right, "$h", 0);
    cache.put("b", tag("b", "pw"), "$h", 0);
    cache.put("c", tag("c", "pw"), "$h", 0);
    EXPECT_FALSE(cache.check("a", right, "$h", 1));
    EXPECT_TRUE(cache.check("c", tag("c", "pw"), "$h", 1));
}

TEST(PasswordHash, Argon2idAtTheDefaultCostVerifiesOnlyTheRightPassword) {
    ASSERT_TRUE(svc::initCrypto());
    auto h = svc::hashPassword("口令 secret", svc::HashCost{});
    ASSERT_TRUE(h.has_value());
    EXPECT_TRUE(h->starts_with("$argon2id$v=19$m=19456,t=2,")) << *h;
    EXPECT_EQ(h->find("secret"), std::string::npos);
    EXPECT_TRUE(svc::verifyPassword(*h, "口令 secret"));
    EXPECT_FALSE(svc::verifyPassword(*h, "口令 secreT"));
    EXPECT_FALSE(svc::verifyPassword("not a hash", "x"));
    EXPECT_NE(*h, *svc::hashPassword("口令 secret", svc::HashCost{}));  // salted
}

}  // namespace
