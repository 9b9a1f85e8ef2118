// Eight random notes from one octave, on a marimba.
#include "tonex_lib.h"

#include <cstdio>

int main() {
    midi_start();
    program_change(1, 11); // the marimba: 11 + 1 is its General MIDI number, 12
    for (int i = 0; i < 8; i++) {
        int pitch = random_number(60, 72); // C to the C above it
        printf("%d ", pitch);
        midi_note(pitch, 1, 90);
        pause(150);
        midi_note(pitch, 1, 0);
    }
    printf("\n");
    midi_close();
    return 0;
}
