// A mistake: playing a note without opening the MIDI output.
#include "tonex_lib.h"

int main() {
    // midi_start() belongs before this line
    program_change(1, -1);
    midi_note(60, 1, 100);
    pause(500);
    midi_note(60, 1, 0);
    return 0;
}
