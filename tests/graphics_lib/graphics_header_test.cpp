// graphics_lib.h compiles as the first and only include of a program: this
// file building is the check. The case below runs one call that needs no window.
#include "graphics_lib.h"

#include <gtest/gtest.h>

TEST(GraphicsHeader, CompilesAloneAndItsCallsLink) {
    EXPECT_EQ(make_RGB(6).g, 69u);
}
