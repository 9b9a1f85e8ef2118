// Lists the MIDI output devices, asks which one to use, and plays a C major
// scale on it.
//     ./build/examples/midi_scale
// Without a MIDI device every id is refused; end the input (Ctrl-D) to leave.
#include "tonex_lib.h"

static void play(PortMidiStream *out, int pitch, int velocity) {
    Pm_WriteShort(out, 0, Pm_Message(0x90, pitch, velocity)); // note on, channel 1
}

int main() {
    initialiseMIDISystem();
    PortMidiStream *out = nullptr;
    select_midi_out(&out);
    if (retval == pmNoError) {
        const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
        for (int pitch : scale) {
            play(out, pitch, 100);
            pause(300);
            play(out, pitch, 0);
        }
        close_midi_out(out);
    }
    terminateMIDISystem();
    return retval == pmNoError ? 0 : 1;
}
