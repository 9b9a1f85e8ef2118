/*
 * Implements PortMidi and PortTime functions without a device, keeping the results in the one
 * global recording, which a test fills beforehand and inspects afterwards. Both open functions go
 * through record_open, which logs the attempt, decides its result and hands out a numbered token
 * as the stream. Writes and closes are logged with the stream they were given, so a test can match
 * them to an open through recorded_stream. The state is shared by the whole program, so
 * reset_recording has to run between tests.
 */
#include "recording_portmidi.h"

#include <cstdio>

RecordingPortMidi recording;

// Handles the stand-in gives out: addresses of its own, never dereferenced.
static char stream_tokens[64];
static int streams_opened = 0;

void reset_recording() {
    // Assigning a fresh object clears the scripted settings as well as the records, so a test sets
    // devices, clock and open_result after this call.
    recording = RecordingPortMidi();
    streams_opened = 0;
}

PortMidiStream *recorded_stream(int n) {
    // Handles repeat after 64 opens: n = 64 gives the same address as n = 0.
    return &stream_tokens[n % 64];
}

// With a device listing set, an id is refused, as the real PortMidi does, when
// it is not listed or the device lacks the direction. Without one, any id opens.
static bool refuses(PmDeviceID device, bool output) {
    if (recording.devices.empty())
        return false;
    if (device < 0 || device >= (int)recording.devices.size())
        return true;
    const PmDeviceInfo &info = recording.devices[device];
    return output ? info.output <= 0 : info.input <= 0;
}

static PmError record_open(PortMidiStream **stream, bool output, PmDeviceID device) {
    recording.calls.push_back(output ? "Pm_OpenOutput" : "Pm_OpenInput");
    // Logged before the result is known, so refused opens appear here too, while streams_opened
    // counts successful ones.
    recording.opens.push_back({output, device});
    PmError result = recording.open_result;
    // A scripted failure in open_result wins over the device check.
    if (result == pmNoError && refuses(device, output))
        result = pmInvalidDeviceId;
    if (result != pmNoError) {
        *stream = nullptr;
        return result;
    }
    *stream = recorded_stream(streams_opened++);
    return pmNoError;
}

extern "C" {

PmError Pm_Initialize(void) {
    recording.calls.push_back("Pm_Initialize");
    return pmNoError;
}

PmError Pm_Terminate(void) {
    recording.calls.push_back("Pm_Terminate");
    return pmNoError;
}

PmError Pm_OpenOutput(PortMidiStream **stream, PmDeviceID device, void *, int32_t, PmTimeProcPtr,
                      void *, int32_t) {
    return record_open(stream, true, device);
}

PmError Pm_OpenInput(PortMidiStream **stream, PmDeviceID device, void *, int32_t, PmTimeProcPtr,
                     void *) {
    return record_open(stream, false, device);
}

PmError Pm_Close(PortMidiStream *stream) {
    recording.calls.push_back("Pm_Close");
    recording.closed.push_back(stream);
    return pmNoError;
}

PmError Pm_WriteShort(PortMidiStream *stream, PmTimestamp when, PmMessage msg) {
    recording.calls.push_back("Pm_WriteShort");
    // Unsigned, so that the shifts bring in no sign bits: 0x007F3C90 splits into status 0x90,
    // data1 0x3C, data2 0x7F and top 0.
    uint32_t word = (uint32_t)msg;
    recording.messages.push_back({stream, when, (int)(word & 0xFF), (int)(word >> 8 & 0xFF),
                                  (int)(word >> 16 & 0xFF), (int)(word >> 24 & 0xFF)});
    return pmNoError;
}

const char *Pm_GetErrorText(PmError errnum) {
    static char text[64];
    snprintf(text, sizeof text, "recorded error %d", (int)errnum);
    return text;
}

int Pm_CountDevices(void) {
    recording.calls.push_back("Pm_CountDevices");
    return (int)recording.devices.size();
}

const PmDeviceInfo *Pm_GetDeviceInfo(PmDeviceID id) {
    recording.calls.push_back("Pm_GetDeviceInfo");
    if (id < 0 || id >= (int)recording.devices.size())
        return nullptr;
    return &recording.devices[id];
}

PtError Pt_Start(int resolution, PtCallback *callback, void *user_data) {
    recording.calls.push_back("Pt_Start(" + std::to_string(resolution) + ", " +
                              (callback ? "callback" : "null") + ", " +
                              (user_data ? "data" : "null") + ")");
    recording.clock_started = true;
    return ptNoError;
}

int Pt_Started(void) {
    return recording.clock_started;
}

PtTimestamp Pt_Time(void) {
    recording.clock_readings++;
    // A script of 100, 250 gives 100, 250, 251, 252; with no script, the readings after a reset
    // run 1, 2, 3.
    if (recording.clock.empty()) {
        recording.last_reading++;
    } else {
        recording.last_reading = recording.clock.front();
        recording.clock.pop_front();
    }
    return recording.last_reading;
}

} // extern "C"
