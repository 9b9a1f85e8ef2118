// tonex_lib.h compiles as the first include of a program, and its pause(int)
// lives beside the system's pause() from <unistd.h>: this file building is the
// check. The case below calls the library's one, which waits and returns.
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
