// Waking on the game window's keys on Windows. Allegro's queue has no handle a
// wait could share with the console's input, so the wait takes short slices:
// each ends at once when the console has a key, and between them the queue is
// looked at. A key typed into the window is thus seen within a slice.
#include "window_wake.h"

#include "graphics_lib.h"
#include "terminal.h"

#include <chrono>

namespace {

const int SLICE_MS = 4;

// All that the module keeps between calls; only the game's thread touches it.
struct WindowWakeState {
    bool window_open = false;
};
WindowWakeState WINDOW_WAKE;

bool window_has_event() {
    return WINDOW_WAKE.window_open && event_queue && !al_is_event_queue_empty(event_queue);
}

} // namespace

void window_wake_open(ALLEGRO_DISPLAY *window) {
    WINDOW_WAKE.window_open = window != nullptr;
}

void window_wake_close() {
    WINDOW_WAKE.window_open = false;
}

void window_wake_wait(int timeout_ms) {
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
