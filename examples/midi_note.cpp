// Plays middle C for one second on MIDI output device 0.
//     ./build/examples/midi_note
// Without a MIDI device the open fails with one printed line and nothing sounds.
// On Linux, where device 0 is mostly the sequencer's "Midi Through" port, the
// library sends the note on to a synthesizer (see tonex_lib.h).
#include "tonex_lib.h"

int main() {
    midi_start();
    program_change(1, 1);
    midi_note(60, 1, 64);
    pause(1000);
    midi_note(60, 1, 0);
    midi_close();
    return 0;
}
