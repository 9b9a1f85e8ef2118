// A recording stand-in for the PortMidi and PortTime functions that tonex_lib
// calls. Test programs link it in place of the real PortMidi: it has no device
// behind it, records every call and the bytes of every short message, and
// serves a scripted clock. Real PortMidi finds no device on these machines, so
// this is the only way to see the bytes the library sends.
#pragma once

#include <portmidi.h>
#include <porttime.h>

#include <deque>
#include <string>
#include <vector>

struct RecordedOpen {
    bool output;
    PmDeviceID device;
};

struct RecordedMessage {
    PortMidiStream *stream;
    PmTimestamp when;
    int status, data1, data2, top; // the four bytes of the word, low to high
};

struct RecordingPortMidi {
    // Set by a test:
    PmError open_result = pmNoError;   // what every open returns
    std::vector<PmDeviceInfo> devices; // what the device listing shows; when set, an
                                       // open of an id it lacks in that direction fails
    std::deque<PtTimestamp> clock;     // the next Pt_Time readings; once used up,
                                       // each reading is one more than the last
    // Recorded:
    std::vector<std::string> calls; // function names, in order
    std::vector<RecordedOpen> opens;
    std::vector<RecordedMessage> messages;
    std::vector<PortMidiStream *> closed;
    int clock_readings = 0;
    bool clock_started = false;
    PtTimestamp last_reading = 0;
};

extern RecordingPortMidi recording;

void reset_recording();
// The stream handle that the n-th successful open (from 0) returned.
PortMidiStream *recorded_stream(int n);
