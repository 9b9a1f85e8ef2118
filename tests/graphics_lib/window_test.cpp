// The window, the palette and the drawing state, checked against the real
// Allegro under a virtual X display by reading pixels back.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"
#include "random_range.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>

static Rgb rgb(COLOUR c) {
    return {(int)c.r, (int)c.g, (int)c.b};
}

static const Rgb BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{255, 0, 0}, GREEN{0, 255, 0},
    BLUE{0, 0, 255}, YELLOW{255, 255, 0};

// Each number draws its own colour, and the ones the game and the examples
// name are the colours their names say.
TEST(Palette, EachNumberDrawsItsOwnColour) {
    initwindow(160, 10);
    cleardevice();
    for (int n = 0; n < 16; n++)
        filled_rectangle(10 * n, 0, 10 * n + 9, 9, n);
    Image back = read_back_buffer();
    std::set<std::tuple<int, int, int>> distinct;
    for (int n = 0; n < 16; n++) {
        Rgb drawn = back.at(10 * n + 5, 5);
        EXPECT_EQ(drawn, rgb(make_RGB(n))) << "colour " << n;
        distinct.insert({drawn.r, drawn.g, drawn.b});
    }
    EXPECT_EQ(distinct.size(), 16u);
    const struct {
        int number;
        Rgb colour;
    } named[] = {{0, BLACK}, {1, BLUE}, {2, GREEN}, {4, RED}, {14, YELLOW}, {15, WHITE}};
    for (const auto &c : named)
        EXPECT_EQ(back.at(10 * c.number + 5, 5), c.colour) << "colour " << c.number;
    closegraph();
}

TEST(Palette, NumbersOutsideThePaletteAreBlack) {
    for (unsigned int n : {16u, 255u, 1000u, (unsigned int)-1})
        EXPECT_EQ(rgb(make_RGB(n)), BLACK) << "colour " << n;
}

TEST(DrawingState, ColoursAreBlackBeforeAnyWindowAndCanBeSetWithoutOne) {
    // In a process of its own: earlier windows in this one have set them.
    ChildResult child = run_in_child([] {
        printf("colour %u %u %u, background %u %u %u, window %s\n", RGB.r, RGB.g, RGB.b,
               BACKGROUND_RGB.r, BACKGROUND_RGB.g, BACKGROUND_RGB.b, DISPLAY ? "yes" : "none");
        setcolor(4);
        setbkcolor(2);
        printf("colour %u %u %u, background %u %u %u\n", RGB.r, RGB.g, RGB.b, BACKGROUND_RGB.r,
               BACKGROUND_RGB.g, BACKGROUND_RGB.b);
    });
    EXPECT_EQ(child.out, "colour 0 0 0, background 0 0 0, window none\n"
                         "colour 255 0 0, background 0 255 0\n");
    EXPECT_TRUE(child.exited && child.status == 0) << child.status << child.err;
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

// The screen is the X server's copy of the window: what update_display has
// shown. Every kind of drawing goes to the back buffer only; text and bitmaps
// leave the current position where it was.
TEST(DoubleBuffering, NothingReachesTheScreenBeforeUpdateDisplay) {
    ASSERT_EQ(chdir(SOURCE_ROOT), 0); // the font's data/ folder
    initwindow(160, 120);
    initfont();
    ALLEGRO_BITMAP *picture = al_create_bitmap(8, 8);
    ALLEGRO_BITMAP *window = al_get_target_bitmap();
    al_set_target_bitmap(picture);
    al_clear_to_color(al_map_rgb(0, 0, 255));
    al_set_target_bitmap(window);
    const struct {
        const char *what;
        std::function<void()> draw;
        Rgb colour;
        int x, y; // the current position afterwards
    } cases[] = {
        {"shapes",
         [] {
             filled_circle(80, 60, 20, 2);
             line(0, 10, 159, 10, 1);
         },
         GREEN, 159, 10},
        {"text", [] { outtextxy(40, 40, "shown"); }, WHITE, 7, 8},
        {"a bitmap", [&] { draw_bitmap(picture, 80, 60); }, BLUE, 7, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setcolor(15);
        setbkcolor(4);
        cleardevice();
        update_display();
        ASSERT_EQ(read_screen().count(RED), 160 * 120);

        moveto(7, 8);
        c.draw();
        EXPECT_EQ(read_screen().count(RED), 160 * 120) << "showed before update_display";
        int drawn = read_back_buffer().count(c.colour);
        EXPECT_GT(drawn, 0) << "not drawn";
        EXPECT_EQ(GLOBAL_X, c.x);
        EXPECT_EQ(GLOBAL_Y, c.y);

        update_display();
        EXPECT_EQ(read_screen().count(c.colour), drawn) << "not shown whole by update_display";
    }
    destroy_bitmap(picture);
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
        // From 160 pixels: Windows makes no window with a title bar narrower.
        initwindow(160 + cycle, 80);
        ASSERT_NE(DISPLAY, nullptr) << "cycle " << cycle;
        EXPECT_EQ(rgb(RGB), WHITE);
        setbkcolor(cycle % 16);
        cleardevice();
        filled_rectangle(10, 10, 30, 30, 4);
        update_display();
        Image screen = read_screen();
        EXPECT_EQ(screen.width, 160 + cycle);
        EXPECT_EQ(screen.at(20, 20), RED) << "cycle " << cycle;
        EXPECT_EQ(screen.at(60, 60), rgb(make_RGB(cycle % 16))) << "cycle " << cycle;
        closegraph();
    }
}

// What a program keeps besides its window: the font and a queue with the
// keyboard registered; and the letter A written with that font.
static void use_font_and_keyboard_and_write_a() {
    initfont();
    initkeyboard();
    create_event_queue();
    reg_keyboard_events();
    cleardevice();
    outtextxy(0, 0, "A");
}

// shutdown_graphics closes the window and lets Allegro go with everything it
// made; the next initwindow starts it all again, as often as wanted, and
// without a window or Allegro there is nothing to do.
TEST(Window, ShutdownGraphicsLetsGoOfEverythingAndInitwindowStartsAgain) {
    ASSERT_EQ(chdir(SOURCE_ROOT), 0); // the font's data/ folder
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        initwindow(160, 80);
        use_font_and_keyboard_and_write_a();
        filled_rectangle(10, 20, 30, 30, 4);
        Image back = read_back_buffer();
        EXPECT_EQ(back.at(20, 25), RED);
        EXPECT_GT(back.count(WHITE), 10) << "the letter A, in the font loaded again";
        shutdown_graphics();
        EXPECT_FALSE(al_is_system_installed());
        EXPECT_EQ(DISPLAY, nullptr);
        EXPECT_EQ(GLOBAL_FONT, nullptr);
        EXPECT_EQ(event_queue, nullptr);
    }
    shutdown_graphics();
    EXPECT_FALSE(al_is_system_installed());
}

// A program may let Allegro go itself, with closegraph and al_uninstall_system,
// which destroys the queue and the font the library kept without its knowing:
// the next initwindow forgets them rather than destroy them again, and the
// next initfont loads the font afresh.
TEST(Window, AfterTheProgramUninstallsAllegroItselfTheNextWindowsWorkWhole) {
    ASSERT_EQ(chdir(SOURCE_ROOT), 0); // the font's data/ folder
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        initwindow(160, 80);
        EXPECT_EQ(event_queue, nullptr);
        use_font_and_keyboard_and_write_a();
        EXPECT_GT(read_back_buffer().count(WHITE), 10) << "the letter A";
        closegraph();
        al_uninstall_system();
    }
}

// Where no window can be made, the process ends with status 1 and says why,
// where it used to end without a word. No DISPLAY is X11's: Linux's alone.
#ifndef _WIN32
TEST(Window, WhereNoWindowCanBeMadeTheProcessEndsWithStatusOneSayingWhy) {
    const struct {
        const char *display; // none: unset
        const char *why;
    } cases[] = {
        {nullptr, "DISPLAY is not set, so there is no X server to show it"},
        {":65000", "the X server :65000 cannot be reached"}, // no server there
    };
    for (const auto &c : cases) {
        ChildResult child = run_in_child([&] {
            if (c.display)
                setenv("DISPLAY", c.display, 1);
            else
                unsetenv("DISPLAY");
            initwindow(640, 480);
            printf("initwindow returned\n");
        });
        EXPECT_TRUE(child.exited && child.status == 1) << c.why << ": " << child.status;
        EXPECT_EQ(child.out,
                  std::string("\nIn initwindow: A window of 640 x 480 pixels cannot be made: ") +
                      c.why + "\n");
    }
}
#endif

// Allegro makes a window of any size, and the first update_display of one the
// display cannot draw died in Xlib; a side of 0 or less made no window and
// said nothing. Each ends at initwindow now, saying why.
TEST(Window, ASizeTheDisplayCannotGiveEndsAtInitwindowSayingWhy) {
    const struct {
        int x, y;
        const char *why;
    } cases[] = {
        {100000, 100000, "each side can be at most "},
        {70000, 10, "each side can be at most "},
        {640, 100000, "each side can be at most "},
        {0, 480, "each side must be at least 1 pixel\n"},
        {640, -1, "each side must be at least 1 pixel\n"},
    };
    for (const auto &c : cases) {
        ChildResult child = run_in_child([&] {
            initwindow(c.x, c.y);
            update_display();
            printf("initwindow returned\n");
        });
        std::string size = std::to_string(c.x) + " x " + std::to_string(c.y);
        EXPECT_TRUE(child.exited && child.status == 1) << size << ": " << child.status;
        std::string expected =
            "\nIn initwindow: A window of " + size + " pixels cannot be made: " + c.why;
        EXPECT_EQ(child.out.substr(0, expected.size()), expected) << size;
    }
}

// The largest side that can be drawn, from a window of that width. Linux's
// alone: a Windows window is no larger than the screen, which initwindow's
// check does not know yet.
#ifndef _WIN32
TEST(Window, TheLargestSideTheMessageNamesCanBeOpenedAndDrawnAcross) {
    ChildResult refused = run_in_child([] { initwindow(100000, 10); });
    int longest = 0;
    ASSERT_EQ(sscanf(refused.out.c_str(),
                     "\nIn initwindow: A window of 100000 x 10 pixels cannot be made: each side "
                     "can be at most %d pixels here\n",
                     &longest),
              1)
        << refused.out;
    initwindow(longest, 10);
    cleardevice();
    filled_rectangle(longest - 4, 0, longest, 10, 4);
    EXPECT_EQ(read_back_buffer().at(longest - 2, 5), RED);
    closegraph();
}
#endif

TEST(RandNumber, DrawsOneValueWithinTheBoundsInEitherOrder) {
    check_ranged_random(rand_number);
}

TEST(RandNumber, RangesWiderThanAnIntStayWithinTheirBounds) {
    check_wide_ranged_random(rand_number);
}
