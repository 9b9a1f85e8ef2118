// The audio and MIDI library: every function declared in tonex_lib.h.
#include "tonex_lib.h"

#include <porttime.h> // no include guard: include it only here

#include <cstdint>
#include <cstdio>

PortMidiStream *mstream;
PmError retval;

// ---- MIDI output -------------------------------------------------------------

// One short message: status in bits 0-7, data bytes in 8-15 and 16-23.
static PmMessage short_message(int status, int data1, int data2) {
    return (PmMessage)((status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16);
}

// Messages go only to an open stream; after a failed open or a close they are dropped.
static void send_short(PmMessage message) {
    if (mstream)
        Pm_WriteShort(mstream, 0, message);
}

void midi_start() {
    Pm_Initialize();
    Pt_Start(1, nullptr, nullptr);
    mstream = nullptr;
    retval = Pm_OpenOutput(&mstream, 0, nullptr, 512, nullptr, nullptr, 0);
    if (retval != 0) {
        mstream = nullptr;
        printf("error: %s \n", Pm_GetErrorText(retval));
        return;
    }
    program_change(1, 1);
}

void midi_close() {
    if (mstream)
        Pm_Close(mstream);
    mstream = nullptr;
    Pm_Terminate();
}

void midi_note(int pitch, int channel, int velocity) {
    send_short(short_message(0x90 | (channel % 16 + 1), pitch, velocity % 128));
}

void program_change(int channel, int instrument) {
    send_short(short_message(0xC0 | (channel % 16 + 1), instrument % 128 + 1, 0));
}

void initialiseMIDISystem() {
    Pm_Initialize();
}

void terminateMIDISystem() {
    Pm_Terminate();
}

// ---- Timing ----------------------------------------------------------------------

// Milliseconds from one clock reading to another, as a signed 32-bit difference
// (the clock's count wraps; unsigned subtraction keeps that well defined).
static int32_t clock_difference(PtTimestamp from, PtTimestamp to) {
    return (int32_t)((uint32_t)to - (uint32_t)from);
}

void pause(int time_in_milliseconds) {
    // The clock reads garbage until started; normally midi_start has done so.
    if (!Pt_Started())
        Pt_Start(1, nullptr, nullptr);

    PtTimestamp start = Pt_Time();
    PtTimestamp last = start;
    for (;;) {
        PtTimestamp now = Pt_Time();
        // The clock follows the wall clock and can be stepped back. Move the start
        // back with it, so that the time already waited still counts and the wait
        // does not last until the clock has caught up again.
        int32_t step = clock_difference(last, now);
        if (step < 0)
            start = (PtTimestamp)((uint32_t)start + (uint32_t)step);
        last = now;
        if (clock_difference(start, now) >= time_in_milliseconds)
            return;
    }
}
