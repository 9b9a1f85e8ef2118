// Lists the MIDI outputs, asks which one to use, and plays a chord on it.
#include "tonex_lib.h"

#include <cstdio>

int main() {
    initialiseMIDISystem();
    PortMidiStream *out = nullptr;
    select_midi_out(&out); // asks until an output opens, or the input ends
    if (retval != pmNoError) {
        printf("No output was chosen.\n");
    } else {
        const int chord[] = {60, 64, 67}; // C, E and G together
        for (int pitch : chord)
            Pm_WriteShort(out, 0, Pm_Message(0x90, pitch, 90)); // note on, MIDI channel 1
        pause(1000);
        for (int pitch : chord)
            Pm_WriteShort(out, 0, Pm_Message(0x90, pitch, 0));
        close_midi_out(out);
    }
    terminateMIDISystem();
    return 0;
}
