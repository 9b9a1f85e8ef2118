// Waking on the game window's keys under X11. Allegro reads the window's events
// on a thread and a connection of its own, where no wait of ours can see them.
// The X server hands a key typed into a window to every client that asked for
// the window's key presses, so a connection of ours asks for them too: its
// socket wakes the same poll that waits for the terminal. The key itself is
// then taken from Allegro's queue, which has it a moment later.
#include "window_wake.h"

#include "graphics_lib.h"

#include <allegro5/allegro_x.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

// Only key presses wake a wait: the close box sends none.
const int WINDOW_WAKE_LONGEST_MS = 100;

// Allegro's copy of a key comes a moment after ours (or came before, and was
// taken): for this long after a key press the queue is looked at every
// millisecond, and the terminal too.
const auto ALLEGRO_LAG = std::chrono::milliseconds(50);

// All that the module keeps between calls; only the game's thread touches it.
struct WindowWakeState {
    Display *copies = nullptr; // our connection, with the window's key presses
    std::chrono::steady_clock::time_point key_expected_until; // Allegro's copy due till then
};
static WindowWakeState WINDOW_WAKE;

// Waits up to timeout_ms (-1: for good) for the terminal or, when given, a
// second descriptor; true when the terminal has input or has ended.
static bool wait_for_input(int timeout_ms, int other = -1) {
    struct pollfd ready[2] = {{STDIN_FILENO, POLLIN, 0}, {other, POLLIN, 0}};
    while (poll(ready, other >= 0 ? 2 : 1, timeout_ms) < 0 && errno == EINTR) {
    }
    return ready[0].revents != 0;
}

// Takes what our connection has; true when a key press was among it.
static bool take_key_presses() {
    bool pressed = false;
    while (XPending(WINDOW_WAKE.copies)) {
        XEvent copy;
        XNextEvent(WINDOW_WAKE.copies, &copy);
        pressed = pressed || copy.type == KeyPress;
    }
    return pressed;
}

void window_wake_open(ALLEGRO_DISPLAY *window) {
    window_wake_close();
    if (!window || !(WINDOW_WAKE.copies = XOpenDisplay(nullptr)))
        return;
    XSelectInput(WINDOW_WAKE.copies, al_get_x_window_id(window), KeyPressMask);
    XFlush(WINDOW_WAKE.copies);
}

void window_wake_close() {
    if (!WINDOW_WAKE.copies)
        return;
    XCloseDisplay(WINDOW_WAKE.copies);
    WINDOW_WAKE.copies = nullptr;
}

void window_wake_wait(int timeout_ms) {
    using namespace std::chrono;
    const int SLICE_MS = 4; // without a connection of ours: look at the window this often
    if (!WINDOW_WAKE.copies) {
        wait_for_input(timeout_ms < 0 || timeout_ms > SLICE_MS ? SLICE_MS : timeout_ms);
        return;
    }
    if (take_key_presses())
        WINDOW_WAKE.key_expected_until = steady_clock::now() + ALLEGRO_LAG;
    if (steady_clock::now() < WINDOW_WAKE.key_expected_until)
        wait_for_input(1);
    else if (!wait_for_input(timeout_ms, ConnectionNumber(WINDOW_WAKE.copies)) &&
             take_key_presses())
        WINDOW_WAKE.key_expected_until = steady_clock::now() + ALLEGRO_LAG;
}
