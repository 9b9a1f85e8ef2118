// Resident memory over many window or MIDI cycles, for the soak run
// (scripts/soak.sh); like the benchmarks, it prints figures and asserts nothing.
//     soak_cycles window N   initwindow, one frame, closegraph; N times
//     soak_cycles midi N     midi_start, midi_close; N times
// After ten cycles to load the drivers, prints
//     <what> <N> cycles: resident <before> -> <after> kB, <growth> kB per cycle
#include "bench_util.h"
#include "graphics_lib.h"
#include "proc_status.h"
#include "tonex_lib.h"

#include <cstring>

static void window_cycle() {
    initwindow(640, 480);
    cleardevice();
    circle(320, 240, 100, 2);
    update_display();
    closegraph();
}

static void midi_cycle() {
    midi_start();
    midi_close();
}

int main(int argc, char **argv) {
    if (argc != 3 || (strcmp(argv[1], "window") != 0 && strcmp(argv[1], "midi") != 0)) {
        fprintf(stderr, "usage: %s window|midi CYCLES\n", argv[0]);
        return 2;
    }
    void (*cycle)() = strcmp(argv[1], "window") == 0 ? window_cycle : midi_cycle;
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
