// Resident memory over many window or MIDI cycles, for the soak run
// (scripts/soak.sh); like the benchmarks, it prints figures and asserts nothing.
//     soak_cycles window N   initwindow, one frame, closegraph; N times
//     soak_cycles input N    the same with text and input: initfont, the mouse
//                            and keyboard, a queue with every source registered,
//                            the pointer moved across the window 25 times and
//                            each movement taken; the drivers stay installed
//                            from window to window. Run from the repository
//                            root, where the font's data/ folder is.
//     soak_cycles midi N     midi_start, midi_close; N times
// After ten cycles to load the drivers, prints
//     <what> <N> cycles: resident <before> -> <after> kB, <growth> kB per cycle
#include "bench_util.h"
#include "graphics_lib.h"
#include "proc_status.h"
#include "tonex_lib.h"
#include "x_input.h"

#include <cstring>

static void window_cycle() {
    initwindow(640, 480);
    cleardevice();
    circle(320, 240, 100, 2);
    update_display();
    closegraph();
}

// Takes events until the pointer's movement to (x, y) of the window; stops
// the program if it never comes.
static void take_movement_to(int x, int y) {
    double give_up = al_get_time() + 10;
    while (al_get_time() < give_up) {
        if (!check_if_event()) {
            al_rest(0.001);
            continue;
        }
        wait_for_event();
        if (event_mouse_position_changed() && event.mouse.x == x && event.mouse.y == y)
            return;
    }
    fprintf(stderr, "soak_cycles: a pointer movement never came\n");
    exit(1);
}

static void input_cycle() {
    initwindow(640, 480);
    initfont();
    initmouse();
    initkeyboard();
    create_event_queue();
    reg_display_events();
    reg_mouse_events();
    reg_keyboard_events();
    cleardevice();
    outtextxy(10, 10, "Score 100");
    update_display();
    for (int x = 100; x < 125; x++) {
        pointer_to(x, 100);
        take_movement_to(x, 100);
    }
    closegraph();
}

static void midi_cycle() {
    midi_start();
    midi_close();
}

int main(int argc, char **argv) {
    struct {
        const char *name;
        void (*cycle)();
    } const kinds[] = {{"window", window_cycle}, {"input", input_cycle}, {"midi", midi_cycle}};
    void (*cycle)() = nullptr;
    for (const auto &kind : kinds)
        if (argc == 3 && strcmp(argv[1], kind.name) == 0)
            cycle = kind.cycle;
    if (!cycle) {
        fprintf(stderr, "usage: %s window|input|midi CYCLES\n", argv[0]);
        return 2;
    }
    int cycles = atoi(argv[2]);
    long before, after;
    {
        Quiet quiet; // a failed MIDI open prints a line every time
        for (int n = 0; n < 10; n++)
            cycle();
        before = proc_status_kb("VmRSS");
        for (int n = 0; n < cycles; n++)
            cycle();
        after = proc_status_kb("VmRSS");
    }
    printf("%s %d cycles: resident %ld -> %ld kB, %.2f kB per cycle\n", argv[1], cycles, before,
           after, (double)(after - before) / cycles);
    return 0;
}
