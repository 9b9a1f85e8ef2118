// The event round trip: a real key press sent through the X server (XTest) to
// the library's window, until wait_for_event returns it. Two clocks: from the
// moment the key is sent, and from the moment the server has taken it (our
// XSync has returned), which is when the key is on its way to the window.
#include "bench_util.h"
#include "graphics_lib.h"
#include "x_input.h"

#include <csignal>
#include <unistd.h>

// Takes events until one of the type; those before it (characters) go too.
static void wait_for_event_of_type(ALLEGRO_EVENT_TYPE type) {
    do
        wait_for_event();
    while (event.type != type);
}

static void drain() {
    al_rest(0.01);
    while (check_if_event())
        wait_for_event();
}

// wait_for_event has no time limit: a key lost on the way must not hang the run.
static void give_up(int) {
    const char message[] = "event_bench: a key never arrived; no figures\n";
    (void)!write(STDOUT_FILENO, message, sizeof message - 1);
    _exit(1);
}

int main() {
    const int keys = 300;
    signal(SIGALRM, give_up);
    alarm(60);
    initwindow(320, 200);
    initkeyboard();
    create_event_queue();
    reg_keyboard_events();
    pointer_to(160, 100); // keys reach the window while the pointer is over it
    drain();

    std::vector<double> from_send, from_server;
    for (int i = 0; i < keys; i++) {
        double sent = now_ms();
        press_key(XK_a); // returns once the server has taken the key
        double taken = now_ms();
        wait_for_event_of_type(ALLEGRO_EVENT_KEY_DOWN);
        double returned = now_ms();
        from_send.push_back(returned - sent);
        from_server.push_back(returned - taken);
        release_key(XK_a);
        wait_for_event_of_type(ALLEGRO_EVENT_KEY_UP);
        // A press that follows a release of the same key within a few
        // milliseconds is taken by Allegro for the key's own repetition.
        drain();
    }
    closekeyboard();
    closegraph();
    printf("key event round trip (%d keys): from the server taking the key to wait_for_event "
           "returning median %.1f us, p99 %.1f us; from sending it median %.1f us, p99 %.1f us\n",
           keys, 1000 * median(from_server), 1000 * percentile(from_server, 0.99),
           1000 * median(from_send), 1000 * percentile(from_send, 0.99));
    return 0;
}
