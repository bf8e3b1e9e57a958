/*
 * Pins down the random generator: exact outputs for given seeds, replay after a reseed, the bounds
 * of integer and real draws, and their spread. Each test seeds its own generator with a constant,
 * so a run repeats exactly and the statistical limits cannot fail now and then. Integer ranges
 * leave out the upper bound, while real ranges can return both ends.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

using plat::Random;

// Both seeds depend on how a seed becomes state and how bits become a real; a change to either
// calls for new ones.
constexpr uint64_t kLowSeed = 15115159;  // first draw: step 0 of the 2^24 real steps
constexpr uint64_t kHighSeed = 8280086;  // first draw: the last step

TEST(Random, FollowsTheReferenceGenerator) {
    // xoshiro256** seeded through splitmix64, checked against an independent implementation.
    Random r(1);
    EXPECT_EQ(r.next(), 0xb3f2af6d0fc710c5ULL);
    EXPECT_EQ(r.next(), 0x853b559647364ceaULL);
    EXPECT_EQ(r.next(), 0x92f89756082a4514ULL);
    Random z(0);
    EXPECT_EQ(z.next(), 0x99ec5f36cb75f2b4ULL);
}

TEST(Random, SameSeedReplaysTheSameDraws) {
    Random a(42), b(42), c(43);
    std::vector<int> da, db, dc;
    for (int i = 0; i < 100; ++i) {
        da.push_back(a.range(0, 1000));
        db.push_back(b.range(0, 1000));
        dc.push_back(c.range(0, 1000));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
    a.reseed(7);
    b.reseed(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0.0f, 1.0f), b.range(0.0f, 1.0f));
}

TEST(Random, IntegerDrawsExcludeTheUpperBound) {
    Random r(5);
    struct Case {
        int a, b;
    };
    for (Case c : {Case{0, 7}, Case{-3, 2}, Case{1, 2}, Case{100, 103}}) {
        std::map<int, int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = r.range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            ++seen[v];
        }
        // With at most seven values and 2000 draws, missing one by chance is practically
        // impossible.
        EXPECT_EQ(int(seen.size()), c.b - c.a) << "every value in [" << c.a << ", " << c.b << ") drawn";
    }
}

TEST(Random, EmptyOrReversedIntegerRangeGivesTheLowerArgument) {
    Random r(9);
    EXPECT_EQ(r.range(1, 1), 1);
    EXPECT_EQ(r.range(5, 2), 5);
    // The difference of these bounds does not fit an int, so finding them reversed must not rest
    // on an int subtraction.
    EXPECT_EQ(r.range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(Random, FullIntegerSpanDoesNotOverflow) {
    Random r(11);
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The span is 2^32 - 1 values, more than an int can hold.
        int v = r.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(Random, IntegerDrawsAreUniform) {
    // Three buckets of a span that does not divide 2^32: a modulo draw would lean, ours must not.
    Random r(2024);
    const int n = 300000;
    int counts[3] = {};
    for (int i = 0; i < n; ++i) ++counts[r.range(0, 3)];
    double chi2 = 0;
    // Each bucket expects 100000. Counts of 100300, 99900 and 99800 would add 0.9, 0.1 and 0.4,
    // giving 1.4, well under the limit.
    for (int c : counts) chi2 += (c - n / 3.0) * (c - n / 3.0) / (n / 3.0);
    EXPECT_LT(chi2, 13.8);  // p = 0.001 with two degrees of freedom
}

TEST(Random, RealDrawsStayWithinBothEnds) {
    Random r(3);
    float lo = 1.0f, hi = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        float v = r.range(0.1f, 0.3f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 0.3f);
        float u = r.value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
        float w = r.range(5.0f, -5.0f);  // reversed bounds: still between them
        ASSERT_GE(w, -5.0f);
        ASSERT_LE(w, 5.0f);
    }
    EXPECT_LT(lo, 0.01f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
}

TEST(Random, RealDrawsReachBothEndsExactly) {
    Random low(kLowSeed), high(kHighSeed);
    EXPECT_EQ(low.range(0.1f, 0.7f), 0.1f);
    // The comparison is exact: an interpolation that rounds to a neighbour of 0.7f fails here.
    EXPECT_EQ(high.range(0.1f, 0.7f), 0.7f);
    // The extremes belong to the first draw after seeding, and range() has used that one up.
    low.reseed(kLowSeed);
    high.reseed(kHighSeed);
    EXPECT_EQ(low.value(), 0.0f);
    EXPECT_EQ(high.value(), 1.0f);
}

}  // namespace
