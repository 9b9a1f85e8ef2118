// Lists the MIDI inputs, asks which one to use, and prints the first ten
// notes played on it (a keyboard plugged in, say).
#include "tonex_lib.h"

#include <cstdio>

int main() {
    initialiseMIDISystem();
    PortMidiStream *in = nullptr;
    select_midi_in(&in);
    if (retval != pmNoError) {
        printf("No input was chosen.\n");
    } else {
        int notes = 0;
        while (notes < 10) {
            PmEvent received;
            if (Pm_Read(in, &received, 1) == 1 && Pm_MessageStatus(received.message) >> 4 == 0x9 &&
                Pm_MessageData2(received.message) > 0) {
                printf("note %d\n", Pm_MessageData1(received.message));
                notes++;
            }
            pause(1);
        }
        close_midi_in(in);
    }
    terminateMIDISystem();
    return 0;
}
