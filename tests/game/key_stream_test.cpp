// The game's one key stream: what each event of the game window means, and
// the terminal and the window read together. The window is the real one under
// the virtual display, its keys sent through the X server.
#include "child.h"
#include "key_stream.h"
#include "terminal.h"
#include "x_input.h"

#include "graphics_lib.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

ALLEGRO_EVENT key_event(ALLEGRO_EVENT_TYPE type, int keycode, unsigned modifiers = 0,
                        bool repeat = false) {
    ALLEGRO_EVENT e = {};
    e.type = type;
    e.keyboard.keycode = keycode;
    e.keyboard.modifiers = modifiers;
    e.keyboard.repeat = repeat;
    return e;
}

TEST(WindowEvents, KeysMeanWhatTheTerminalsKeysMean) {
    const int NONE = KEY_NO_CODE;
    const struct {
        const char *what;
        ALLEGRO_EVENT event;
        WindowEventKind kind;
        int first, second;
    } cases[] = {
        {"Up", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_UP), WINDOW_KEY, 224, 72},
        {"Down", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_DOWN), WINDOW_KEY, 224, 80},
        {"Left", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT), WINDOW_KEY, 224, 75},
        {"Right", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_RIGHT), WINDOW_KEY, 224, 77},
        {"Space", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_SPACE), WINDOW_KEY, 32, NONE},
        {"Up held down", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_UP, 0, true), WINDOW_KEY,
         224, 72},
        {"Space with Shift",
         key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_SPACE, ALLEGRO_KEYMOD_SHIFT), WINDOW_KEY, 32,
         NONE},
        // The press and the release come with a character event each time.
        {"Up pressed", key_event(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_UP), WINDOW_NOTHING, NONE,
         NONE},
        {"Up released", key_event(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_UP), WINDOW_NOTHING, NONE,
         NONE},
        // Letters that share the arrows' codes in the terminal are no arrows here.
        {"H", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_H, ALLEGRO_KEYMOD_SHIFT),
         WINDOW_NOTHING, NONE, NONE},
        {"P", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_P), WINDOW_NOTHING, NONE, NONE},
        {"K", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_K), WINDOW_NOTHING, NONE, NONE},
        {"M", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_M), WINDOW_NOTHING, NONE, NONE},
        {"Enter", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_ENTER), WINDOW_NOTHING, NONE, NONE},
        {"Escape", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_ESCAPE), WINDOW_NOTHING, NONE,
         NONE},
        {"the keypad's 8", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_PAD_8), WINDOW_NOTHING,
         NONE, NONE},
        {"C", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_C), WINDOW_NOTHING, NONE, NONE},
        {"Ctrl-C", key_event(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_C, ALLEGRO_KEYMOD_CTRL),
         WINDOW_INTERRUPT, NONE, NONE},
        {"the close box", key_event(ALLEGRO_EVENT_DISPLAY_CLOSE, 0), WINDOW_CLOSE, NONE, NONE},
        {"the window losing the focus", key_event(ALLEGRO_EVENT_DISPLAY_SWITCH_OUT, 0),
         WINDOW_NOTHING, NONE, NONE},
    };
    for (const auto &c : cases) {
        WindowEvent meaning = window_event_meaning(c.event);
        EXPECT_EQ(meaning.kind, c.kind) << c.what;
        EXPECT_EQ(meaning.codes[0], c.first) << c.what;
        EXPECT_EQ(meaning.codes[1], c.second) << c.what;
    }
}

// ---- Both windows read together ---------------------------------------------------

// Standard input becomes a pipe; the returned end is ours to write to.
int pipe_into_stdin() {
    int ends[2];
    if (pipe(ends) != 0)
        abort();
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    return ends[1];
}

void write_all(int fd, const std::string &bytes) {
    if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        abort();
}

// The next codes of the stream, in order.
void print_codes(int count) {
    for (int i = 0; i < count; i++)
        printf(i + 1 < count ? "%d " : "%d; ", key_stream_read());
}

// A game window with its keys in the stream, and the pointer over it: with no
// window manager on the virtual screen, that is where the keys go.
void open_game_window() {
    initwindow(640, 480);
    key_stream_open_window();
    if (!pointer_to(320, 240))
        abort();
}

TEST(KeyStream, TheTerminalComesFirstAndKeepsWhatItHasNotGiven) {
    ChildResult child = run_in_child([] {
        int terminal = pipe_into_stdin();
        open_game_window();
        tap_key(XK_Up);
        print_codes(2); // the window's Up
        write_all(terminal, "\x1b[B 7\n");
        tap_key(XK_space);
        // The terminal's Down, and its space, before the window's space.
        print_codes(3);
        key_stream_close_window();
        closegraph();
        // What the terminal has not given is still there: the window's keys
        // took none of it.
        int option = 0;
        terminal_read_option(&option);
        printf("%d", option);
    });
    EXPECT_TRUE(child.exited && child.status == 0) << child.err;
    EXPECT_EQ(child.out, "224 72; 224 80 32; 7");
}

TEST(KeyStream, AKeyHeldDownInTheWindowRepeats) {
    ChildResult child = run_in_child([] {
        pipe_into_stdin();
        open_game_window();
        press_key(XK_Left);
        for (int i = 0; i < 3; i++) // the press, then the server's repeats
            print_codes(2);
        release_key(XK_Left);
    });
    EXPECT_TRUE(child.exited && child.status == 0) << child.err;
    EXPECT_EQ(child.out, "224 75; 224 75; 224 75; ");
}

TEST(KeyStream, TheEndOfTheTerminalsInputEndsTheStreamWhileTheWindowIsOpen) {
    ChildResult child = run_in_child([] {
        close(pipe_into_stdin());
        open_game_window();
        printf("%d", key_stream_read());
    });
    EXPECT_TRUE(child.exited && child.status == 0) << child.err;
    EXPECT_EQ(child.out, std::to_string(KEY_END_OF_INPUT));
}

TEST(KeyStream, CtrlCInTheWindowInterruptsAndTheCloseBoxEndsTheStream) {
    ChildResult interrupted = run_in_child([] {
        pipe_into_stdin();
        open_game_window();
        press_key(XK_Control_L);
        tap_key(XK_c);
        key_stream_read();
        printf("not interrupted");
    });
    EXPECT_FALSE(interrupted.exited);
    EXPECT_EQ(interrupted.status, SIGINT);

    ChildResult closed = run_in_child([] {
        pipe_into_stdin();
        open_game_window();
        request_close();
        printf("%d", key_stream_read());
    });
    EXPECT_TRUE(closed.exited && closed.status == 0) << closed.err;
    EXPECT_EQ(closed.out, std::to_string(KEY_WINDOW_CLOSED));
}

} // namespace
