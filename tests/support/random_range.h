// What the two libraries' ranged random numbers share, checked the same way
// for both: one value drawn from rand() per call, a result within the bounds
// given in either order, every value of a small range reachable.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

inline void check_ranged_random(int (*ranged)(int, int)) {
    const struct { int lower, upper; } ranges[] = {{1, 10}, {10, 1}, {7, 7}, {-20, -11}, {0, 1}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(testing::Message() << "range " << r.lower << ".." << r.upper);
        int low = std::min(r.lower, r.upper), high = std::max(r.lower, r.upper);
        std::set<int> seen;
        for (unsigned seed = 1; seed <= 200; seed++) {
            srand(seed);
            rand();
            int after_one_draw = rand();
            srand(seed);
            int value = ranged(r.lower, r.upper);
            EXPECT_EQ(rand(), after_one_draw) << "not one draw for seed " << seed;
            EXPECT_GE(value, low) << "seed " << seed;
            EXPECT_LE(value, high) << "seed " << seed;
            srand(seed);
            EXPECT_EQ(ranged(r.upper, r.lower), value) << "bounds swapped, seed " << seed;
            seen.insert(value);
        }
        EXPECT_EQ((int)seen.size(), high - low + 1) << "some value never came up";
    }
    for (unsigned seed = 1; seed <= 20; seed++) {
        srand(seed);
        int draw = rand();
        srand(seed);
        EXPECT_EQ(ranged(0, 1), draw % 2) << "an even draw gives 0, an odd one 1";
    }
}

// Ranges whose width does not fit an int, up to the whole int range, still give
// values within them. Only the sanitizer build, which stops on an overflow, can
// see a fault in the arithmetic itself.
inline void check_wide_ranged_random(int (*ranged)(int, int)) {
    const struct {
        int lower, upper;
    } ranges[] = {{0, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-2, INT_MAX},
                  {INT_MIN, 1}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
    for (const auto &r : ranges) {
        int low = std::min(r.lower, r.upper), high = std::max(r.lower, r.upper);
        for (unsigned seed = 1; seed <= 20; seed++) {
            srand(seed);
            int value = ranged(r.lower, r.upper);
            EXPECT_GE(value, low) << r.lower << ".." << r.upper << ", seed " << seed;
            EXPECT_LE(value, high) << r.lower << ".." << r.upper << ", seed " << seed;
        }
    }
}
