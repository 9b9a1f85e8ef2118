// Waking on the game window's keys on Windows. Allegro's queue has no handle a
// wait could share with the console's input, so a thread of this module waits
// on a second queue that gets a copy of each of the window's events, and sets
// an event handle for each: the game's wait is then one wait on the console's
// handle and that one together, which sleeps until either has something.
// (Waking every few milliseconds to look at the queue instead kept every part
// of Wine busy.) The second queue is registered after the game's, and Allegro
// hands an event to its queues in that order: once the handle is set, the
// game's queue has the event.
#include "window_wake.h"

#include "graphics_lib.h"
#include "terminal.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>

// Every event of the window wakes a wait.
const int WINDOW_WAKE_LONGEST_MS = -1;

// Without the relay (it could not be started): the window's queue is looked at
// this often.
const int SLICE_MS = 4;

// All that the module keeps between calls. The relay thread reads copies and
// stop, set before it starts, and sets window_event; the rest is the game
// thread's.
struct WindowWakeState {
    ALLEGRO_EVENT_QUEUE *copies = nullptr; // the window's events again, for the relay
    ALLEGRO_EVENT_SOURCE stop = {};        // an event here ends the relay
    HANDLE window_event = nullptr;         // set by the relay when the window had an event
    ALLEGRO_THREAD *relay = nullptr;
    bool closed_at_exit = false; // window_wake_close is registered with atexit
};
static WindowWakeState WINDOW_WAKE;

static void *relay_events(ALLEGRO_THREAD *, void *) {
    for (;;) {
        ALLEGRO_EVENT copy;
        al_wait_for_event(WINDOW_WAKE.copies, &copy);
        if (copy.any.source == &WINDOW_WAKE.stop)
            return nullptr;
        SetEvent(WINDOW_WAKE.window_event);
    }
}

static bool window_has_event() {
    return event_queue && !al_is_event_queue_empty(event_queue);
}

// The wait without the relay: the terminal in slices, the queue between them.
static void sliced_wait(int timeout_ms) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        int slice = timeout_ms < 0 || left > SLICE_MS ? SLICE_MS : (int)(left > 0 ? left : 0);
        if (terminal_key_waiting(slice) || window_has_event())
            return;
        if (timeout_ms >= 0 && steady_clock::now() >= deadline)
            return;
    }
}

// Everything the relay needs, made before it starts; false when something
// could not be, with nothing left behind.
static bool make_relay(ALLEGRO_DISPLAY *window) {
    WINDOW_WAKE.window_event = CreateEventA(nullptr, FALSE, FALSE, nullptr); // auto-reset
    if (!WINDOW_WAKE.window_event || !(WINDOW_WAKE.copies = al_create_event_queue())) {
        window_wake_close();
        return false;
    }
    al_init_user_event_source(&WINDOW_WAKE.stop);
    al_register_event_source(WINDOW_WAKE.copies, &WINDOW_WAKE.stop);
    al_register_event_source(WINDOW_WAKE.copies, al_get_display_event_source(window));
    if (al_is_keyboard_installed())
        al_register_event_source(WINDOW_WAKE.copies, al_get_keyboard_event_source());
    if (!(WINDOW_WAKE.relay = al_create_thread(relay_events, nullptr))) {
        window_wake_close();
        return false;
    }
    al_start_thread(WINDOW_WAKE.relay);
    return true;
}

void window_wake_open(ALLEGRO_DISPLAY *window) {
    window_wake_close();
    if (!window || !make_relay(window))
        return;
    // A program that ends with the window open (a library's exit) ends the
    // relay before Allegro's own shut-down at exit takes its queue away.
    if (!WINDOW_WAKE.closed_at_exit)
        WINDOW_WAKE.closed_at_exit = atexit(window_wake_close) == 0;
}

void window_wake_close() {
    if (WINDOW_WAKE.relay) {
        ALLEGRO_EVENT stop = {};
        stop.user.type = ALLEGRO_GET_EVENT_TYPE('B', 'W', 'W', 'S');
        al_emit_user_event(&WINDOW_WAKE.stop, &stop, nullptr);
        al_join_thread(WINDOW_WAKE.relay, nullptr);
        al_destroy_thread(WINDOW_WAKE.relay);
        WINDOW_WAKE.relay = nullptr;
    }
    if (WINDOW_WAKE.copies) {
        al_destroy_event_queue(WINDOW_WAKE.copies);
        al_destroy_user_event_source(&WINDOW_WAKE.stop);
        WINDOW_WAKE.copies = nullptr;
    }
    if (WINDOW_WAKE.window_event) {
        CloseHandle(WINDOW_WAKE.window_event);
        WINDOW_WAKE.window_event = nullptr;
    }
}

void window_wake_wait(int timeout_ms) {
    if (WINDOW_WAKE.relay)
        terminal_key_waiting_or(timeout_ms, WINDOW_WAKE.window_event);
    else
        sliced_wait(timeout_ms);
}
