// Notes played the way the game plays its cues, for the virtual machine's
// tests and figures: for each pitch given, open MIDI output device 0, choose
// an instrument, hold the note one second and close the output again. The
// cues are 1.5 s apart, so that each is heard on its own. Each note-on is
// written as "note PITCH at SECONDS opened in SECONDS": when it was sent, on
// the monotonic clock, and how long its midi_start took; each close as
// "closed in SECONDS", how long the note-off and midi_close took. With
// --hold, the one note is held until standard input ends, after a line
// "holding". With --script, the calls are read from standard input, one a
// line, and each line is written back as "done LINE" once the call returned:
//     start          midi_start (and its program change)
//     note PITCH     note on, velocity 64
//     off PITCH      note off
//     close          midi_close
//     cue_notes 60 64 67
//     cue_notes --hold 60 <fifo
//     cue_notes --script <fifo
#include "tonex_lib.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void wait_for_end_of_input() {
    printf("holding\n");
    fflush(stdout);
    while (getchar() != EOF) {
    }
}

static void cue(int pitch, bool hold) {
    double started = now();
    midi_start();
    double opened = now();
    program_change(1, 1);
    double sent = now();
    midi_note(pitch, 1, 64);
    printf("note %d at %.6f opened in %.6f\n", pitch, sent, opened - started);
    fflush(stdout);
    if (hold)
        wait_for_end_of_input();
    else
        pause(1000);
    double ending = now();
    midi_note(pitch, 1, 0);
    midi_close();
    printf("closed in %.6f\n", now() - ending);
    fflush(stdout);
}

static void run_script() {
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        int pitch = 0;
        if (strcmp(line, "start") == 0)
            midi_start();
        else if (sscanf(line, "note %d", &pitch) == 1)
            midi_note(pitch, 1, 64);
        else if (sscanf(line, "off %d", &pitch) == 1)
            midi_note(pitch, 1, 0);
        else if (strcmp(line, "close") == 0)
            midi_close();
        printf("done %s at %.6f\n", line, now());
        fflush(stdout);
    }
}

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "--script") == 0) {
        run_script();
        return 0;
    }
    bool hold = argc > 1 && strcmp(argv[1], "--hold") == 0;
    int first = hold ? 2 : 1;
    if (argc <= first || (hold && argc != 3)) {
        fprintf(stderr, "usage: %s PITCH...  |  %s --hold PITCH  |  %s --script\n", argv[0],
                argv[0], argv[0]);
        return 2;
    }
    for (int i = first; i < argc; i++) {
        if (i > first)
            usleep(1500000);
        cue(atoi(argv[i]), hold);
    }
    return 0;
}
