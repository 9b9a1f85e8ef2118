/*
 * Checks that both include orders of unistd.h and tonex_lib.h give the same library pause.
 */
#include <unistd.h>
#include "tonex_lib.h"
#include "graphics_lib.h"

#include <gtest/gtest.h>

COLOUR header_only_colour();
void (*library_pause_after_system())(int);

TEST(Headers, EachCompilesAloneAndThePausesStayApart) {
    EXPECT_EQ(header_only_colour().g, 69u);
    // The pointer's type chooses between the two overloads of pause.
    void (*library_pause)(int) = pause;
    int (*system_pause)() = pause;
    EXPECT_EQ(library_pause, library_pause_after_system());
    EXPECT_NE((void *)library_pause, (void *)system_pause);
}
