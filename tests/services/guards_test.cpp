// Lockouts, request rates, connection caps and the login cache, with time passed in.
#include <gtest/gtest.h>

#include "services/accounts.h"
#include "services/limits.h"

namespace {

constexpr int64_t kMinute = 60000;

TEST(Lockout, FiveFailuresWithinTenMinutesLockForTenMinutes) {
    svc::Lockout l(5, 10 * kMinute, 10 * kMinute);
    int64_t t = 1000000;
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(l.fail("a", t + i * kMinute));
    EXPECT_FALSE(l.locked("a", t + 4 * kMinute));
    EXPECT_TRUE(l.fail("a", t + 4 * kMinute));  // the fifth, 4 minutes after the first
    EXPECT_TRUE(l.locked("a", t + 4 * kMinute));
    EXPECT_FALSE(l.locked("b", t + 4 * kMinute));  // other keys are not touched
    EXPECT_TRUE(l.locked("a", t + 14 * kMinute - 1));
    EXPECT_FALSE(l.locked("a", t + 14 * kMinute));
    // After the lock the count starts afresh.
    EXPECT_FALSE(l.fail("a", t + 15 * kMinute));
}

TEST(Lockout, FailuresOlderThanTheWindowDoNotCount) {
    svc::Lockout l(5, 10 * kMinute, 10 * kMinute);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(l.fail("a", int64_t(i) * 3 * kMinute)) << i;  // never 5 in 10 min
    EXPECT_FALSE(l.locked("a", 30 * kMinute));
}

TEST(Lockout, ASuccessClearsTheCountButNotALockInForce) {
    svc::Lockout l(3, 10 * kMinute, 10 * kMinute);
    l.fail("a", 0);
    l.fail("a", 1);
    l.clear("a");
    EXPECT_FALSE(l.fail("a", 2));
    EXPECT_FALSE(l.fail("a", 3));
    EXPECT_TRUE(l.fail("a", 4));
    l.clear("a");
    EXPECT_TRUE(l.locked("a", 5));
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
    svc::ConnectionLimiter c(3, 2);
    auto a1 = c.acquire("a"), a2 = c.acquire("a");
    EXPECT_TRUE(a1 && a2);
    EXPECT_FALSE(c.acquire("a"));
    auto b1 = c.acquire("b");
    EXPECT_TRUE(b1);
    EXPECT_FALSE(c.acquire("c"));  // total reached
    EXPECT_EQ(c.active(), 3);
    a1.reset();
    EXPECT_EQ(c.active(), 2);
    EXPECT_TRUE(c.acquire("c"));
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
