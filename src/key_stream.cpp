// The game's key stream: the terminal's keys, and the game window's keys taken
// through the graphics library's event calls.
#include "key_stream.h"

#include "graphics_lib.h"
#include "terminal.h"
#include "window_wake.h"

#include <csignal>

// All that the module keeps between calls; only the game's thread touches it.
struct KeyStreamState {
    bool window_open = false;
    int window_pending_code = KEY_NO_CODE; // second code of the window's last arrow key
};
static KeyStreamState KEY_STREAM;

struct WindowKey {
    int keycode; // Allegro's
    int first, second;
};

// The keys the game acts on, with the codes the terminal gives them.
const WindowKey WINDOW_KEYS[] = {
    {ALLEGRO_KEY_UP, KEY_ARROW_PREFIX, KEY_UP},
    {ALLEGRO_KEY_DOWN, KEY_ARROW_PREFIX, KEY_DOWN},
    {ALLEGRO_KEY_LEFT, KEY_ARROW_PREFIX, KEY_LEFT},
    {ALLEGRO_KEY_RIGHT, KEY_ARROW_PREFIX, KEY_RIGHT},
    {ALLEGRO_KEY_SPACE, KEY_SPACE, KEY_NO_CODE},
};

static bool is_control_c(const ALLEGRO_KEYBOARD_EVENT &key) {
    return key.keycode == ALLEGRO_KEY_C && (key.modifiers & ALLEGRO_KEYMOD_CTRL);
}

// A key's next code from the window, or KEY_NO_CODE once no event that means one
// is waiting. Ctrl-C ends the program here as it would from the terminal.
static int take_window_code() {
    while (check_if_event()) {
        wait_for_event();
        WindowEvent meaning = window_event_meaning(event);
        if (meaning.kind == WINDOW_INTERRUPT)
            raise(SIGINT);
        else if (meaning.kind == WINDOW_CLOSE)
            return KEY_WINDOW_CLOSED;
        else if (meaning.kind == WINDOW_KEY) {
            KEY_STREAM.window_pending_code = meaning.codes[1];
            return meaning.codes[0];
        }
    }
    return KEY_NO_CODE;
}

// Character events, not key presses: they come again while a key is held, as
// a terminal's keys repeat, and once per press otherwise.
WindowEvent window_event_meaning(const ALLEGRO_EVENT &taken) {
    WindowEvent meaning = {WINDOW_NOTHING, {KEY_NO_CODE, KEY_NO_CODE}};
    if (taken.type == ALLEGRO_EVENT_DISPLAY_CLOSE)
        meaning.kind = WINDOW_CLOSE;
    if (taken.type != ALLEGRO_EVENT_KEY_CHAR)
        return meaning;
    if (is_control_c(taken.keyboard)) {
        meaning.kind = WINDOW_INTERRUPT;
        return meaning;
    }
    for (const WindowKey &key : WINDOW_KEYS)
        if (taken.keyboard.keycode == key.keycode)
            meaning = {WINDOW_KEY, {key.first, key.second}};
    return meaning;
}

void key_stream_open_window() {
    initkeyboard();
    create_event_queue();
    reg_keyboard_events();
    reg_display_events();
    window_wake_open(DISPLAY);
    KEY_STREAM.window_open = true;
    KEY_STREAM.window_pending_code = KEY_NO_CODE;
}

void key_stream_close_window() {
    if (!KEY_STREAM.window_open)
        return;
    window_wake_close();
    closekeyboard();
    KEY_STREAM.window_open = false;
    KEY_STREAM.window_pending_code = KEY_NO_CODE;
}

int key_stream_read() {
    if (KEY_STREAM.window_pending_code != KEY_NO_CODE) {
        int code = KEY_STREAM.window_pending_code;
        KEY_STREAM.window_pending_code = KEY_NO_CODE;
        return code;
    }
    if (!KEY_STREAM.window_open)
        return terminal_read_key();
    for (;;) {
        if (terminal_key_waiting(0))
            return terminal_read_key();
        int code = take_window_code();
        if (code != KEY_NO_CODE)
            return code;
        window_wake_wait(WINDOW_WAKE_LONGEST_MS);
    }
}
