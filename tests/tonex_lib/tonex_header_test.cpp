// tonex_lib.h compiles as the first include of a program, and its pause(int)
// lives beside the system's pause() from <unistd.h>: this file building is the
// check. The first case below calls the library's one, which waits and
// returns; the second compares the header's version with the package's (the
// project's, passed in by the build).
#include "tonex_lib.h"
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

TEST(TonexHeader, CompilesAloneBesideTheSystemPause) {
    int (*system_pause)() = pause; // still the system's, chosen by its type
    (void)system_pause;
    auto start = std::chrono::steady_clock::now();
    pause(3);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
}

TEST(TonexHeader, ItsVersionIsThePackages) {
    EXPECT_EQ(TONEX_LIB_VERSION_MAJOR, PACKAGE_VERSION_MAJOR);
    EXPECT_EQ(TONEX_LIB_VERSION_MINOR, PACKAGE_VERSION_MINOR);
    EXPECT_EQ(TONEX_LIB_VERSION_PATCH, PACKAGE_VERSION_PATCH);
}
