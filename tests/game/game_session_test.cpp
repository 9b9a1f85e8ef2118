// Whole games of the real program in a terminal under the virtual display:
// transcripts compared byte for byte, the window read back from the X server,
// the terminal checked after every way the program can end.
#include "pixels.h"
#include "session.h"
#include "winning_game.h"
#include "x_input.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "x_errors.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace {

// The game's 640 x 480 window, if one is shown. Other programs' windows may
// come and go between the listing and the questions about each.
Window game_window(Display *x) {
    Window root, parent, *children = nullptr, found = 0;
    unsigned int count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; i++) {
        XErrorTrap trap(x);
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) && !trap.failed() && a.width == 640 &&
            a.height == 480 && a.map_state == IsViewable)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

const Rgb BLACK{0, 0, 0}, BLUE{0, 0, 255}, GREEN{0, 255, 0}, WHITE{255, 255, 255}, RED{255, 0, 0};

} // namespace

TEST(GameSession, ThreeMissesLoseAndATypedAheadOptionWaitsForTheMenu) {
    const std::string cue = silent_cue();
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "1 2\n"); // the 2 stays buffered through the whole game
    ASSERT_TRUE(wait_for(s, LEVEL_STARTED)) << s.shown;
    int wind = announced_wind(s.shown);
    type(s, "   "); // the start shot hits the wall with any wind; typed at once, read one by one
    ASSERT_TRUE(wait_for(s, report(0, false, 0))) << s.shown;
    type(s, "x");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    type(s, "x");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    exit_through_option_3(s);

    std::string shot;
    for (int left : {2, 1, 0})
        shot += "Remaining Ammunition: " + std::to_string(left) + "\n" + cue;
    EXPECT_EQ(mark_banners(s.shown, "\r\n"),
              crlf("<banner>\n" + cue + options_block(0) + "1 2\n" + cue + level_lines(1, wind) +
                   shot + report(0, false, 0) + "<banner>\n" + cue + options_block(0) + cue +
                   INSTRUCTIONS + options_block(0) + "3\n" + cue));
}

TEST(GameSession, AWholeGameWonWithTheFirstBallOfEveryLevel) {
    const std::string cue = silent_cue();
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "1\n");
    std::string expected = "<banner>\n" + cue + options_block(0) + "1\n" + cue;
    for (int level = 1; level <= 3; level++) {
        ASSERT_TRUE(wait_for(s, "Level " + std::to_string(level) + " started!\n")) << s.shown;
        ASSERT_TRUE(wait_for(s, LEVEL_STARTED)) << s.shown;
        int wind = announced_wind(s.shown);
        ASSERT_TRUE(wind >= -2 && wind <= 3) << s.shown;
        type(s, winning_shot(level, wind));
        expected += level_lines(level, wind) + "Remaining Ammunition: 2\n" + cue +
                    "Score: " + std::to_string(300 * level) + "\n";
    }
    expected += "Congratulations, you have completed the game.\n" + report(900, true, 900);
    ASSERT_TRUE(wait_for(s, report(900, true, 900))) << s.shown;
    type(s, "x");
    ASSERT_TRUE(wait_for(s, options_block(900))) << s.shown;
    exit_through_option_3(s);
    expected += "<banner>\n" + cue + options_block(900) + "3\n" + cue;
    EXPECT_EQ(mark_banners(s.shown, "\r\n"), crlf(expected));
}

TEST(GameSession, TheFirstFrameOfLevelOneAndTheWindowClosedBeforeTheReport) {
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    Display *x = display.get();
    ASSERT_NE(x, nullptr);
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "1\n");
    ASSERT_TRUE(wait_for(s, LEVEL_STARTED)) << s.shown;

    // The frame is shown right after the level lines; wait until it is there.
    Image frame;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        Window window = game_window(x);
        if (window && (frame = read_window(x, window)).lit_near(130, 384, RED, 2))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const struct {
        int x, y;
        Rgb colour;
        const char *what;
    } points[] = {
        {200, 300, BLUE, "wall's left edge"},  {250, 300, BLUE, "wall's right edge"},
        {225, 200, BLUE, "wall's top edge"},   {560, 440, GREEN, "target, 40 left"},
        {600, 400, GREEN, "target, 40 up"},    {600, 440, BLACK, "target's centre"},
        {60, 430, WHITE, "carriage top"},      {20, 445, WHITE, "carriage left"},
        {20, 470, WHITE, "rear wheel bottom"}, {100, 470, WHITE, "front wheel bottom"},
        {112, 415, WHITE, "barrel"},           {130, 384, RED, "ball, top"},
        {120, 394, RED, "ball, left"},         {400, 100, BLACK, "open sky"},
    };
    for (const auto &p : points)
        EXPECT_TRUE(frame.lit_near(p.x, p.y, p.colour, 2))
            << p.what << " at (" << p.x << ", " << p.y << ") should be " << p.colour << ", is "
            << frame.at(p.x, p.y);

    type(s, "   ");
    ASSERT_TRUE(wait_for(s, "\n\nGame Over. \n")) << s.shown;
    EXPECT_EQ(game_window(x), 0u) << "the window is closed before the report";
}

// What the player does in the game window: with no window manager on the
// virtual screen, keys go to the window under the pointer.
enum WindowAction { NOTHING_IN_THE_WINDOW, CTRL_C_IN_THE_WINDOW, CLOSE_BOX };

bool act_in_game_window(WindowAction action) {
    std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return false;
    Window window = game_window(display.get());
    if (action == CLOSE_BOX)
        return request_close_of(window);
    return pointer_into(window, 320, 240) && press_key(XK_Control_L) && tap_key(XK_c) &&
           release_key(XK_Control_L);
}

TEST(GameSession, TheTerminalIsLeftAsFoundHoweverTheProgramEnds) {
    // Signals come while the game waits for a key, a state that lasts until
    // one comes, so that they cannot arrive after it by chance.
    const std::string play = "1\n", instructions = "2\n";
    const struct {
        const char *how;
        std::string option;
        bool with_display; // without one the window cannot open: a library's exit
        int signal;        // 0: none, the program ends by itself
        int exit_status;
        WindowAction in_window = NOTHING_IN_THE_WINDOW;
    } cases[] = {
        {"Ctrl-C during play", play, true, SIGINT, 0},
        {"Ctrl-C typed into the game window", play, true, SIGINT, 0, CTRL_C_IN_THE_WINDOW},
        {"the game window's close box", play, true, 0, 0, CLOSE_BOX},
        {"SIGTERM at the instructions", instructions, true, SIGTERM, 0},
        {"SIGHUP at the instructions", instructions, true, SIGHUP, 0},
        {"SIGQUIT at the instructions", instructions, true, SIGQUIT, 0},
        {"no display: the graphics library exits", play, false, 0, 1},
    };
    for (const auto &c : cases) {
        Session s = start_game(c.with_display);
        ASSERT_TRUE(wait_for(s, options_block(0))) << c.how << s.shown;
        ASSERT_TRUE(wait_echo(s, true));
        type(s, c.option);
        if (c.signal || c.in_window) {
            ASSERT_TRUE(wait_for(s, c.option == play ? LEVEL_STARTED : INSTRUCTIONS))
                << c.how << s.shown;
            ASSERT_TRUE(wait_echo(s, false)) << c.how;
            if (c.in_window)
                ASSERT_TRUE(act_in_game_window(c.in_window)) << c.how;
            else if (c.signal == SIGINT)
                type(s, "\x03");
            else
                kill(s.pid, c.signal);
        }
        int status = finish(s);
        if (c.signal) {
            ASSERT_TRUE(WIFSIGNALED(status)) << c.how << " " << status;
            EXPECT_EQ(WTERMSIG(status), c.signal) << c.how;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << c.how;
            EXPECT_EQ(WEXITSTATUS(status), c.exit_status) << c.how;
        }
        EXPECT_EQ(local_flags(s), s.initial.c_lflag) << c.how;
    }
}

TEST(GameSession, TheEndOfInputEndsTheProgramCleanlyAtEveryRead) {
    const std::string cue = silent_cue();
    const int first_wind = fresh_program_winds(1)[0];
    const struct {
        const char *input;
        std::string shown;
    } cases[] = {
        {"", "<banner>\n" + cue + options_block(0)},
        {"2\n", "<banner>\n" + cue + options_block(0) + cue + INSTRUCTIONS},
        {"1\n", "<banner>\n" + cue + options_block(0) + cue + level_lines(1, first_wind)},
    };
    for (const auto &c : cases) {
        ScriptedRun run = run_with_input(c.input);
        ASSERT_TRUE(WIFEXITED(run.status)) << "input [" << c.input << "]";
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << "input [" << c.input << "]";
        EXPECT_EQ(mark_banners(run.out, "\n"), c.shown) << "input [" << c.input << "]";
    }
}

TEST(GameSession, StartedWithAStandardDescriptorClosedTheGamePlaysAndEnds) {
    // Three misses, any key at the report, then Exit. A closed descriptor taken
    // by the X connection would get the console's text and hang the game.
    const std::string input = "1\n   x3\n";
    const struct {
        int closed;
        const char *shown_at_the_end; // "" where nothing can be shown
    } cases[] = {
        {STDIN_FILENO, "Select an option by entering a number: "}, // input ends at once
        {STDOUT_FILENO, ""},
        {STDERR_FILENO, "\nThe high score is: 0\n"},
    };
    for (const auto &c : cases) {
        ScriptedRun run = run_with_input(input, 60, c.closed);
        ASSERT_TRUE(WIFEXITED(run.status)) << "descriptor " << c.closed << ": " << run.status;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << "descriptor " << c.closed;
        EXPECT_NE(run.out.find(c.shown_at_the_end), std::string::npos)
            << "descriptor " << c.closed << ":\n"
            << run.out;
        if (c.closed == STDOUT_FILENO) {
            EXPECT_EQ(run.out, "");
        }
    }
}

// Every game opens its window afresh, in a program that let go of Allegro
// after the last one: nothing of the first game's window is used again.
TEST(GameSession, ASecondGameInTheSameProgramPlaysAsTheFirst) {
    Session s = start_game();
    for (int game = 1; game <= 2; game++) {
        ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
        type(s, "1\n");
        ASSERT_TRUE(wait_for(s, LEVEL_STARTED)) << s.shown;
        type(s, "   ");
        ASSERT_TRUE(wait_for(s, report(0, false, 0))) << s.shown;
        type(s, "x");
    }
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    exit_through_option_3(s);
}
