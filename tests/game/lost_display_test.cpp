// The X server taken away while a ball is in flight, several times in a row:
// each time the game ends once, with exit status 1 and the terminal as it was
// found, never by a signal and never hanging.
#include "private_display.h"
#include "session.h"
#include "winning_game.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include <X11/Xlib.h> // after gtest, whose names X's macros would spoil

namespace {

// The game on the X server of display.
Session start_game_on(const PrivateDisplay &display) {
    GameStart how;
    how.display = display.name;
    return start_game(how);
}

// Chooses Play Game at the menu; true once the first level has begun.
bool begin_first_level(Session &s) {
    if (!wait_for(s, options_block(0)) || !wait_echo(s, true))
        return false;
    type(s, "1\n");
    return wait_for(s, LEVEL_STARTED);
}

} // namespace

TEST(LostDisplay, EndsTheGameWithStatusOneAndTheTerminalRestored) {
    for (int run = 1; run <= 5; run++) {
        PrivateDisplay display = start_private_display();
        ASSERT_GT(display.pid, 0) << "no X server";
        Session s = start_game_on(display);
        ASSERT_TRUE(begin_first_level(s)) << s.shown;
        type(s, winning_shot(1, announced_wind(s.shown))); // a flight of about a second
        ASSERT_TRUE(wait_for(s, "Remaining Ammunition: 2\n")) << s.shown;
        kill_private_display(display);

        int status = finish(s);
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << ": wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << "run " << run;
        EXPECT_EQ(local_flags(s), s.initial.c_lflag) << "run " << run;
        EXPECT_NE(s.shown.find(crlf(CONNECTION_LOST)), std::string::npos) << s.shown;
        stop(s);
    }
}

// Another program destroys the game's window during a level (a window
// manager's "destroy", a tool like xkill that chose the window): the game ends
// once, with one line that says so and status 1, the terminal as it was found,
// where Xlib alone printed two raw error reports.
TEST(LostDisplay, AWindowDestroyedByAnotherProgramEndsTheGameWithOneLine) {
    PrivateDisplay display = start_private_display();
    ASSERT_GT(display.pid, 0) << "no X server";
    Session s = start_game_on(display);
    ASSERT_TRUE(begin_first_level(s)) << s.shown;

    // The game's is the only window on this X server.
    Display *x = XOpenDisplay(display.name.c_str());
    ASSERT_NE(x, nullptr);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; i++)
        XDestroyWindow(x, children[i]);
    XFree(children);
    XCloseDisplay(x);
    type(s, "H"); // the cannon moves: the scene is drawn again

    int status = finish(s);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(local_flags(s), s.initial.c_lflag);
    std::string line = crlf("\nThe window was destroyed by another program\n");
    size_t at = s.shown.find(line);
    EXPECT_NE(at, std::string::npos) << s.shown;
    EXPECT_EQ(s.shown.find(line, at + 1), std::string::npos) << "once: " << s.shown;
    EXPECT_EQ(s.shown.find("X Error"), std::string::npos) << s.shown;
    stop(s);
    kill_private_display(display);
}

// Between games the game holds no X connection: a server lost at the menu, or
// one that has stopped answering, is nothing to the menu. Play Game then fails
// as any window that cannot be made, saying why; Exit ends with status 0 at
// once. The terminal is left as it was found either way.
TEST(LostDisplay, AtTheMenuTheXServerIsNoLongerNeeded) {
    const struct {
        const char *what;
        int signal; // sent to the X server at the menu
        const char *option;
        int exit_status; // 1: the window cannot be made
    } cases[] = {
        {"lost, then Play Game", SIGKILL, "1\n", 1},
        {"lost, then Exit", SIGKILL, "3\n", 0},
        {"no longer answering, then Exit", SIGSTOP, "3\n", 0},
    };
    for (const auto &c : cases) {
        PrivateDisplay display = start_private_display();
        ASSERT_GT(display.pid, 0) << "no X server";
        Session s = start_game_on(display);
        ASSERT_TRUE(begin_first_level(s)) << c.what << s.shown;
        type(s, "   "); // three misses, and the report's key
        ASSERT_TRUE(wait_for(s, REPORT_END)) << c.what << s.shown;
        type(s, "x");
        ASSERT_TRUE(wait_for(s, options_block(0))) << c.what << s.shown;

        if (c.signal == SIGKILL)
            kill_private_display(display); // and its number kept from other tests' servers
        else
            kill(display.pid, c.signal);
        type(s, "2\n"); // the menu goes on
        ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << c.what << s.shown;
        type(s, "x");
        ASSERT_TRUE(wait_for(s, options_block(0))) << c.what << s.shown;
        type(s, c.option);
        int status = finish(s);
        ASSERT_TRUE(WIFEXITED(status)) << c.what << ": wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), c.exit_status) << c.what;
        EXPECT_EQ(local_flags(s), s.initial.c_lflag) << c.what;
        // Play Game says why it has no window; nothing else speaks of the server.
        std::string refused = crlf("\nIn initwindow: A window of 640 x 480 pixels cannot be made: "
                                   "the X server " +
                                   display.name + " cannot be reached\n");
        std::string shown = s.shown;
        size_t at = shown.find(refused);
        EXPECT_EQ(at != std::string::npos, c.exit_status == 1) << c.what << s.shown;
        if (at != std::string::npos)
            shown.erase(at, refused.size());
        EXPECT_EQ(shown.find("X server"), std::string::npos) << c.what << s.shown;
        stop(s);
        if (display.pid > 0)
            kill(display.pid, SIGCONT);
        kill_private_display(display);
    }
}
