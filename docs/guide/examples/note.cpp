// One note: middle C on a piano for half a second, on MIDI output device 0.
#include "tonex_lib.h"

int main() {
    midi_start();          // open device 0; without one it says why, and nothing sounds
    program_change(1, -1); // the grand piano: -1 + 1 is its General MIDI number, 0
    midi_note(60, 1, 100); // middle C, channel 1, fairly loud
    pause(500);            // half a second
    midi_note(60, 1, 0);   // velocity 0 ends the note
    midi_close();
    return 0;
}
