// The window, the palette and the drawing state, checked against the real
// Allegro under a virtual X display by reading pixels back.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

static Rgb rgb(COLOUR c) {
    return {(int)c.r, (int)c.g, (int)c.b};
}

static const Rgb BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{255, 0, 0}, GREEN{0, 255, 0},
    BLUE{0, 0, 255};

TEST(Palette, EveryNumberHasItsRow) {
    const Rgb rows[16] = {
        {0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
        {255, 0, 0},     {255, 0, 255},   {139, 69, 19},   {200, 200, 200},
        {100, 100, 100}, {200, 200, 255}, {200, 255, 200}, {200, 255, 255},
        {255, 200, 200}, {255, 200, 255}, {255, 255, 0},   {255, 255, 255},
    };
    for (unsigned int n = 0; n < 16; n++)
        EXPECT_EQ(rgb(make_RGB(n)), rows[n]) << "colour " << n;
}

TEST(Palette, NumbersOutsideThePaletteAreBlack) {
    for (unsigned int n : {16u, 255u, 1000u, (unsigned int)-1})
        EXPECT_EQ(rgb(make_RGB(n)), BLACK) << "colour " << n;
}

TEST(DrawingState, ColoursAreBlackBeforeAnyWindowAndCanBeSetWithoutOne) {
    EXPECT_EQ(rgb(RGB), BLACK);
    EXPECT_EQ(rgb(BACKGROUND_RGB), BLACK);
    EXPECT_EQ(DISPLAY, nullptr);
    setcolor(4);
    setbkcolor(2);
    EXPECT_EQ(rgb(RGB), RED);
    EXPECT_EQ(rgb(BACKGROUND_RGB), GREEN);
}

TEST(Window, OpensWhiteOnBlackAtTheTopLeft) {
    setcolor(4);
    setbkcolor(2);
    moveto(33, 44);
    initwindow(320, 200);
    ASSERT_NE(DISPLAY, nullptr);
    EXPECT_EQ(rgb(RGB), WHITE);
    EXPECT_EQ(rgb(BACKGROUND_RGB), BLACK);
    EXPECT_EQ(GLOBAL_X, 0);
    EXPECT_EQ(GLOBAL_Y, 0);
    EXPECT_EQ(event_queue, nullptr);
    EXPECT_EQ(al_get_display_width(DISPLAY), 320);
    EXPECT_EQ(al_get_display_height(DISPLAY), 200);

    cleardevice();
    circle(160, 100, 30, 1);
    Image back = read_back_buffer();
    EXPECT_EQ(back.at(5, 5), BLACK);
    EXPECT_EQ(back.at(160, 100), BLACK);
    EXPECT_TRUE(back.lit_near(190, 100, WHITE));
    closegraph();
}

TEST(Window, CleardeviceFillsWithTheBackgroundAndResetsThePosition) {
    initwindow(200, 100);
    setbkcolor(1);
    moveto(70, 80);
    cleardevice();
    EXPECT_EQ(GLOBAL_X, 0);
    EXPECT_EQ(GLOBAL_Y, 0);
    Image back = read_back_buffer();
    EXPECT_EQ(back.count(BLUE), 200 * 100);
    closegraph();
}

TEST(Window, MovetoDrawsNothing) {
    initwindow(100, 100);
    cleardevice();
    moveto(50, 50);
    EXPECT_EQ(GLOBAL_X, 50);
    EXPECT_EQ(GLOBAL_Y, 50);
    EXPECT_EQ(read_back_buffer().count(BLACK), 100 * 100);
    closegraph();
}

// The screen is the X server's copy of the window: what update_display has shown.
TEST(DoubleBuffering, NothingReachesTheScreenBeforeUpdateDisplay) {
    initwindow(160, 120);
    setbkcolor(4);
    cleardevice();
    update_display();
    ASSERT_EQ(read_screen().count(RED), 160 * 120);

    filled_circle(80, 60, 20, 2);
    line(0, 10, 159, 10, 1);
    Image screen = read_screen();
    EXPECT_EQ(screen.count(RED), 160 * 120) << "drawn shapes showed before update_display";
    EXPECT_EQ(read_back_buffer().at(80, 60), GREEN);

    update_display();
    screen = read_screen();
    EXPECT_EQ(screen.at(80, 60), GREEN);
    EXPECT_TRUE(screen.lit_near(80, 10, WHITE));
    closegraph();
}

TEST(DoubleBuffering, SetbkcolorAloneChangesNothingOnScreen) {
    initwindow(120, 90);
    cleardevice();
    update_display();
    ASSERT_EQ(read_screen().count(BLACK), 120 * 90);

    setbkcolor(1);
    update_display();
    EXPECT_EQ(read_screen().count(BLACK), 120 * 90);

    cleardevice();
    update_display();
    EXPECT_EQ(read_screen().count(BLUE), 120 * 90);
    closegraph();
}

TEST(Window, ManyOpenCloseCyclesEachGiveAWorkingWindow) {
    for (int cycle = 0; cycle < 12; cycle++) {
        initwindow(100 + cycle, 80);
        ASSERT_NE(DISPLAY, nullptr) << "cycle " << cycle;
        EXPECT_EQ(rgb(RGB), WHITE);
        setbkcolor(cycle % 16);
        cleardevice();
        filled_rectangle(10, 10, 30, 30, 4);
        update_display();
        Image screen = read_screen();
        EXPECT_EQ(screen.width, 100 + cycle);
        EXPECT_EQ(screen.at(20, 20), RED) << "cycle " << cycle;
        EXPECT_EQ(screen.at(60, 60), rgb(make_RGB(cycle % 16))) << "cycle " << cycle;
        closegraph();
    }
}

TEST(Window, WithNoDisplayTheProcessEndsWithStatusOneAndPrintsNothing) {
    ChildResult child = run_in_child([] {
        unsetenv("DISPLAY");
        initwindow(640, 480);
        printf("initwindow returned\n");
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "");
}

TEST(RandNumber, DrawsExactlyOneValueWithinTheBoundsInEitherOrder) {
    struct Case {
        int lower, upper;
    } cases[] = {{1, 10}, {10, 1}, {7, 7}, {-5, 5}, {0, 1}};
    for (const Case &c : cases) {
        srand(1234);
        int draw = rand();
        int next = rand();
        int low = c.lower < c.upper ? c.lower : c.upper;
        int high = c.lower < c.upper ? c.upper : c.lower;

        srand(1234);
        int value = rand_number(c.lower, c.upper);
        EXPECT_EQ(value, low + draw % (high - low + 1)) << c.lower << ".." << c.upper;
        EXPECT_EQ(rand(), next) << "more than one value drawn for " << c.lower << ".." << c.upper;
    }
}

// A span wider than an int, up to the whole int range, gives a value within
// the bounds: the same remainder of the same draw, with no overflow.
TEST(RandNumber, RangesWiderThanAnIntStayWithinTheirBounds) {
    struct Case {
        int lower, upper;
    } cases[] = {{0, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, {-2, INT_MAX}, {INT_MIN, 1}};
    for (const Case &c : cases)
        for (unsigned seed = 1; seed <= 20; seed++) {
            srand(seed);
            long long draw = rand();
            long long low = c.lower < c.upper ? c.lower : c.upper;
            long long high = c.lower < c.upper ? c.upper : c.lower;
            srand(seed);
            EXPECT_EQ(rand_number(c.lower, c.upper), low + draw % (high - low + 1))
                << c.lower << ".." << c.upper << ", seed " << seed;
        }
}
