// The figures of bench/vm_notes.sh, from what its rounds left in RESULTS:
// for each round N, onN.* (the library starting and connecting a
// synthesizer) and offN.* (TONEX_LIB_SYNTH=off, as before): the note lines
// of cue_notes (.notes), the program's run time in microseconds (.us), and
// for the on rounds the recording (.wav) with the monotonic time its first
// frame was taken (.trigger).
//     vm_figures RESULTS ROUNDS
#include "bench_util.h"
#include "recorded_sound.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Run {
    std::vector<double> sent, opened; // per note: when, and how long midi_start took (s)
    std::vector<double> closed;       // per note: how long its note-off and midi_close took
    double seconds = 0;               // the whole program
};

static Run read_run(const std::string &prefix) {
    Run run;
    std::ifstream notes(prefix + ".notes");
    std::string line;
    while (std::getline(notes, line)) {
        int pitch;
        double at, opened;
        if (sscanf(line.c_str(), "note %d at %lf opened in %lf", &pitch, &at, &opened) == 3) {
            run.sent.push_back(at);
            run.opened.push_back(opened);
        } else if (sscanf(line.c_str(), "closed in %lf", &opened) == 1) {
            run.closed.push_back(opened);
        }
    }
    std::ifstream us(prefix + ".us");
    double microseconds = 0;
    us >> microseconds;
    run.seconds = microseconds / 1e6;
    return run;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s RESULTS ROUNDS\n", argv[0]);
        return 2;
    }
    std::string results = argv[1];
    int rounds = atoi(argv[2]);
    std::vector<double> first_open, later_open, open_before, first_sound, later_sound, total,
        total_before, later_cue, later_cue_before, later_extra;
    for (int round = 1; round <= rounds; round++) {
        std::string n = std::to_string(round);
        Run on = read_run(results + "/on" + n), off = read_run(results + "/off" + n);
        if (on.sent.size() != 3 || off.sent.size() != 3 || on.closed.size() != 3 ||
            off.closed.size() != 3) {
            printf("round %d: cue_notes did not play its three notes\n", round);
            return 1;
        }
        std::ifstream trigger_file(results + "/on" + n + ".trigger");
        double trigger = 0;
        trigger_file >> trigger;
        Recording recording = read_recording(results + "/on" + n + ".wav");
        std::vector<double> starts = note_starts(recording);
        if (starts.size() != 3) {
            printf("round %d: %zu notes heard, not 3\n", round, starts.size());
            return 1;
        }
        for (int i = 0; i < 3; i++) {
            (i == 0 ? first_open : later_open).push_back(on.opened[i] * 1000);
            open_before.push_back(off.opened[i] * 1000);
            (i == 0 ? first_sound : later_sound)
                .push_back((trigger + starts[i] - on.sent[i]) * 1000);
            if (i > 0) {
                later_cue.push_back((on.opened[i] + on.closed[i]) * 1000);
                later_cue_before.push_back((off.opened[i] + off.closed[i]) * 1000);
            }
        }
        total.push_back(on.seconds);
        total_before.push_back(off.seconds);
        later_extra.push_back(((on.seconds - on.opened[0]) - (off.seconds - off.opened[0])) / 2 *
                              1000);
    }
    printf("In the virtual machine (QEMU, software emulation), %d rounds of three cues, each round "
           "a new process:\n",
           rounds);
    printf("  midi_start: %.0f ms starting the synthesizer, %.0f ms later on; %.0f ms with "
           "TONEX_LIB_SYNTH=off (medians)\n",
           median(first_open), median(later_open), median(open_before));
    printf("  midi_note to sound: %.0f ms for the first note, %.0f ms for a later one (medians; "
           "FluidSynth's own ALSA buffer included)\n",
           median(first_sound), median(later_sound));
    printf("  a later cue's midi_start and midi_close: %.1f ms against %.1f ms with "
           "TONEX_LIB_SYNTH=off (medians; target: at most 50 ms more)\n",
           median(later_cue), median(later_cue_before));
    printf("  the three-cue program: %.2f s against %.2f s with TONEX_LIB_SYNTH=off; leaving the "
           "first cue's midi_start out, %.0f ms more per later cue (medians)\n",
           median(total), median(total_before), median(later_extra));
    return 0;
}
