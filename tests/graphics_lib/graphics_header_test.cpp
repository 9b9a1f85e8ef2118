// graphics_lib.h compiles as the first and only include of a program: this
// file building is the check. The cases below run one call that needs no
// window, and compare the header's version with the package's (the project's,
// passed in by the build).
#include "graphics_lib.h"

#include <gtest/gtest.h>

TEST(GraphicsHeader, CompilesAloneAndItsCallsLink) {
    EXPECT_EQ(make_RGB(6).g, 69u);
}

TEST(GraphicsHeader, ItsVersionIsThePackages) {
    EXPECT_EQ(GRAPHICS_LIB_VERSION_MAJOR, PACKAGE_VERSION_MAJOR);
    EXPECT_EQ(GRAPHICS_LIB_VERSION_MINOR, PACKAGE_VERSION_MINOR);
    EXPECT_EQ(GRAPHICS_LIB_VERSION_PATCH, PACKAGE_VERSION_PATCH);
}
