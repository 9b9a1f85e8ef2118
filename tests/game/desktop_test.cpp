// The game on a desktop, as a player meets it: a virtual X server of the test's
// own, a real window manager (or none), and the real program in a real xterm.
// Keys are typed with xdotool into whatever window has the keyboard focus, as a
// keyboard would type them; the transcript is xterm's own log of the terminal.
#include "desktop.h"
#include "private_display.h"
#include "session.h"
#include "temp_dir.h"
#include "winning_game.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace {

int ignore_error(Display *, XErrorEvent *) {
    return 0;
}

// Types into the focused window, as a keyboard would: the keys, one at a time.
bool press(const std::string &names) {
    return run("xdotool key --delay 15" + names);
}

bool type_line(const std::string &text) {
    return run("xdotool type --delay 15 '" + text + "'") && press(" Return");
}

class Desktop : public TempDirTest {
  protected:
    PrivateDisplay server;
    pid_t manager = -1, terminal = -1;
    Display *x = nullptr;
    Transcript log; // xterm's log of everything the terminal showed

    void SetUp() override {
        TempDirTest::SetUp();
        start_server();
        log.path = dir + "/terminal.log";
        log.terminal_line_ends = true;
    }

    void TearDown() override {
        end(terminal); // the game then gets its hang-up and ends
        end(manager);
        if (x)
            XCloseDisplay(x);
        kill_private_display(server);
        TempDirTest::TearDown();
    }

    // A server on a free display, with room for the terminal beside the game's window.
    void start_server() {
        server = start_private_display("1024x768x24");
        ASSERT_GT(server.pid, 0) << "the X server did not start";
        setenv("DISPLAY", server.name.c_str(), 1);
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        XSetErrorHandler(ignore_error); // windows come and go while they are looked at
    }

    Window root() const {
        return DefaultRootWindow(x);
    }

    Window window_property(Window w, const char *name) {
        Atom type;
        int format;
        unsigned long count, left;
        unsigned char *data = nullptr;
        Window value = None;
        if (XGetWindowProperty(x, w, XInternAtom(x, name, False), 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &left, &data) == Success &&
            count == 1)
            value = *(Window *)data;
        if (data)
            XFree(data);
        return value;
    }

    Window active_window() {
        return window_property(root(), "_NET_ACTIVE_WINDOW");
    }

    void start_window_manager(const std::string &name) {
        manager = spawn({name}, dir + "/manager.out");
        ASSERT_GT(manager, 0);
        ASSERT_TRUE(wait_until([&] {
            return window_property(root(), "_NET_SUPPORTING_WM_CHECK") != None;
        })) << name
            << " did not start";
    }

    // The game in an xterm at the lower right corner of the screen, away from
    // the game's window; the exit status is written after it.
    void start_game(const std::string &environment = "") {
        std::string command = environment + " " + game_path() + "; echo \"exit status $?\"";
        terminal = spawn(
            {"xterm", "-geometry", "80x24-0-0", "-l", "-lf", log.path, "-e", "sh", "-c", command},
            dir + "/terminal.out");
        ASSERT_GT(terminal, 0);
        ASSERT_TRUE(wait_for(OPTIONS_PROMPT));
        ASSERT_TRUE(wait_until([&] { return viewable(window_of_class("XTerm")); }));
    }

    bool wait_for(const std::string &text) {
        return log.wait_for(text);
    }

    std::string transcript() const {
        return read_file(log.path);
    }

    // The first window from w down of the given class or, by_name, of that
    // title; None if there is none.
    Window find_window(Window w, const std::string &wanted, bool by_name) {
        std::string found;
        if (by_name) {
            XTextProperty name = {};
            if (XGetWMName(x, w, &name) && name.value) // ASCII in any encoding
                found.assign((const char *)name.value, name.nitems);
            if (name.value)
                XFree(name.value);
        } else {
            XClassHint hint = {};
            if (XGetClassHint(x, w, &hint)) {
                found = hint.res_class ? hint.res_class : "";
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
        if (found == wanted)
            return w;
        Window root_return, parent, *children = nullptr, result = None;
        unsigned int count = 0;
        if (XQueryTree(x, w, &root_return, &parent, &children, &count))
            for (unsigned int i = 0; i < count && result == None; i++)
                result = find_window(children[i], wanted, by_name);
        if (children)
            XFree(children);
        return result;
    }

    Window window_of_class(const std::string &name) {
        return find_window(root(), name, false);
    }

    Window game_window() {
        return find_window(root(), "bastiona", true);
    }

    bool viewable(Window w) {
        XWindowAttributes a;
        return w != None && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
    }

    // Where the keys go now: the focus window of the server lies inside w.
    bool focus_inside(Window w) {
        Window focus;
        int revert;
        XGetInputFocus(x, &focus, &revert);
        while (focus != None && focus != PointerRoot && focus != root()) {
            if (focus == w)
                return true;
            Window root_return, parent, *children = nullptr;
            unsigned int count;
            if (!XQueryTree(x, focus, &root_return, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            focus = parent;
        }
        return false;
    }

    // With the focus following the pointer, keys go to the window under it.
    bool pointer_over(Window w) {
        Window root_return, child;
        int root_x, root_y, win_x, win_y;
        unsigned int mask;
        return XQueryPointer(x, w, &root_return, &child, &root_x, &root_y, &win_x, &win_y, &mask) &&
               win_x >= 0 && win_y >= 0 && win_x < 640 && win_y < 480;
    }

    void choose_play() {
        ASSERT_TRUE(type_line("1"));
        ASSERT_TRUE(wait_for("Level 1 started!"));
        ASSERT_TRUE(wait_for(LEVEL_STARTED));
        ASSERT_TRUE(viewable(game_window()));
    }

    // The window manager, the game in xterm once that is the active window, and
    // Play Game chosen. *xterm: the terminal's window.
    void play_with(const std::string &window_manager, Window *xterm,
                   const std::string &environment = "") {
        ASSERT_NO_FATAL_FAILURE(start_window_manager(window_manager));
        ASSERT_NO_FATAL_FAILURE(start_game(environment));
        *xterm = window_of_class("XTerm");
        ASSERT_TRUE(wait_until([&] { return active_window() == *xterm; }));
        ASSERT_NO_FATAL_FAILURE(choose_play());
    }

    // The window manager answers the game's request in its own time, which on a
    // busy machine can be after the game has gone on.
    bool terminal_active_again(Window xterm) {
        return wait_until([&] { return active_window() == xterm && focus_inside(xterm); });
    }
};

// ---- With a window manager -----------------------------------------------------------

class WithWindowManager : public Desktop, public ::testing::WithParamInterface<const char *> {};

TEST_P(WithWindowManager, TheTerminalKeepsTheFocusAndTheFirstKeysPlay) {
    Window xterm;
    ASSERT_NO_FATAL_FAILURE(play_with(GetParam(), &xterm));
    ASSERT_TRUE(terminal_active_again(xterm));

    // Typed at once, the winning aim reaches the game through the terminal.
    ASSERT_TRUE(press(key_names(winning_shot(1, announced_wind(transcript())))));
    ASSERT_TRUE(wait_for("Remaining Ammunition: 2"));
    ASSERT_TRUE(wait_for("Score: 300"));
    EXPECT_EQ(active_window(), xterm);
}

INSTANTIATE_TEST_SUITE_P(Desktop, WithWindowManager, ::testing::Values("openbox", "icewm"));

TEST_F(Desktop, AClickOnTheGameWindowLeavesTheFocusInTheTerminal) {
    Window xterm;
    ASSERT_NO_FATAL_FAILURE(play_with("openbox", &xterm));
    ASSERT_TRUE(terminal_active_again(xterm));
    Window game = game_window();

    XWMHints *hints = XGetWMHints(x, game);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
    XFree(hints);
    Atom *protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(x, game, &protocols, &count));
    std::vector<Atom> kept(protocols, protocols + count);
    XFree(protocols);
    EXPECT_EQ(kept, std::vector<Atom>{XInternAtom(x, "WM_DELETE_WINDOW", False)});

    ASSERT_TRUE(run("xdotool mousemove --window " + std::to_string(game) + " 320 240 click 1"));
    ASSERT_TRUE(press(" space"));
    ASSERT_TRUE(wait_for("Remaining Ammunition: 2"));
    EXPECT_EQ(active_window(), xterm);
    EXPECT_TRUE(focus_inside(xterm));
}

// A WINDOWID that names no window here (tmux attached from another terminal,
// say) is no reason to give up: the terminal that was active keeps the focus.
TEST_F(Desktop, AWindowIdOfAnotherWindowFallsBackToTheActiveTerminal) {
    Window xterm;
    ASSERT_NO_FATAL_FAILURE(play_with("openbox", &xterm, "WINDOWID=536870911"));
    ASSERT_TRUE(terminal_active_again(xterm));
    XWMHints *hints = XGetWMHints(x, game_window());
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && !hints->input);
    XFree(hints);
    ASSERT_TRUE(press(" space"));
    ASSERT_TRUE(wait_for("Remaining Ammunition: 2"));
    std::string shown = transcript();
    EXPECT_EQ(shown.find("X Error"), std::string::npos) << shown;
}

// A window manager that focuses a clicked window whatever it asks for: the
// keys then go to the game's window, and the game takes them from there.
TEST_F(Desktop, AfterAClickThatFocusesTheGameWindowItsKeysPlay) {
    Window xterm;
    ASSERT_NO_FATAL_FAILURE(play_with("metacity", &xterm));
    Window game = game_window();
    ASSERT_TRUE(run("xdotool mousemove --window " + std::to_string(game) + " 320 240 click 1"));
    // The focus goes to the frame around the window, so keys reach the window
    // under the pointer: the game's.
    ASSERT_TRUE(wait_until([&] { return active_window() == game; }));
    ASSERT_TRUE(press(key_names(winning_shot(1, announced_wind(transcript())))));
    ASSERT_TRUE(wait_for("Remaining Ammunition: 2"));
    ASSERT_TRUE(wait_for("Score: 300"));
}

// ---- Without a window manager --------------------------------------------------------

// The focus follows the pointer, which rests on the terminal: a whole game
// plays as it always has.
TEST_F(Desktop, WithoutAWindowManagerAWholeGamePlays) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_TRUE(run("xdotool mousemove 1010 750"));
    ASSERT_NO_FATAL_FAILURE(choose_play());
    for (int level = 1; level <= 3; level++) {
        if (level > 1) { // choose_play waited for the first level's lines
            ASSERT_TRUE(wait_for("Level " + std::to_string(level) + " started!"));
            ASSERT_TRUE(wait_for(LEVEL_STARTED));
        }
        ASSERT_TRUE(press(key_names(winning_shot(level, announced_wind(transcript())))));
        ASSERT_TRUE(wait_for("Score: " + std::to_string(level * 300)));
    }
    ASSERT_TRUE(wait_for("Congratulations, you have completed the game."));
    ASSERT_TRUE(wait_for(REPORT_END));
    ASSERT_TRUE(press(" x"));
    ASSERT_TRUE(wait_for(OPTIONS_PROMPT));
    ASSERT_TRUE(type_line("3"));
    EXPECT_TRUE(wait_for("exit status 0"));
}

// Both windows open at the top left corner; the keys go where the pointer is,
// here over the game's window, which covers the terminal.
TEST_F(Desktop, WithoutAWindowManagerKeysTypedOverTheGameWindowPlay) {
    ASSERT_NO_FATAL_FAILURE(start_game());
    ASSERT_TRUE(run("xdotool mousemove 1010 750"));
    ASSERT_NO_FATAL_FAILURE(choose_play());
    Window game = game_window();
    ASSERT_TRUE(run("xdotool mousemove --window " + std::to_string(game) + " 320 240"));
    ASSERT_TRUE(wait_until([&] { return focus_inside(game) || pointer_over(game); }));
    ASSERT_TRUE(press(key_names(winning_shot(1, announced_wind(transcript())))));
    ASSERT_TRUE(wait_for("Remaining Ammunition: 2"));
    ASSERT_TRUE(wait_for("Score: 300"));
}

} // namespace
