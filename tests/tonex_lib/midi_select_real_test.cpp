// The MIDI device dialogues over the real PortMidi. On a machine without MIDI
// devices, as these are: empty listings, and every id refused with PortMidi's
// own text; elsewhere the case is skipped.
#include "child.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Runs a dialogue in a child whose standard input is a pipe carrying text.
ChildResult dialogue(const std::string &text, void (*select)(PortMidiStream **)) {
    return run_in_child([&] {
        int fds[2];
        if (pipe(fds) != 0 || write(fds[1], text.data(), text.size()) != (ssize_t)text.size())
            exit(3);
        close(fds[1]);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        initialiseMIDISystem();
        PortMidiStream *handle = nullptr;
        select(&handle);
        terminateMIDISystem();
        exit(handle == nullptr && retval == pmInvalidDeviceId ? 0 : 2);
    });
}

int device_count() {
    initialiseMIDISystem();
    int count = Pm_CountDevices();
    terminateMIDISystem();
    return count;
}

TEST(RealMidiSelect, NoDevicesListedAndTheQuestionRepeats) {
    if (int count = device_count())
        GTEST_SKIP() << "this machine has " << count << " MIDI devices; the case needs none";
    std::string error = std::string("error: ") + Pm_GetErrorText(pmInvalidDeviceId) + " \n\n";
    ChildResult in = dialogue("0\n1\n", select_midi_in);
    EXPECT_EQ(in.out, "MIDI IN Devices\n----------------\n"
                      "Select MIDI IN Devide ID: 0\n\n" +
                          error + "Select MIDI IN Devide ID: 1\n\n" + error +
                          "Select MIDI IN Devide ID: \n");
    EXPECT_EQ(in.status, 0) << "end of input leaves the handle null and an error in retval";

    ChildResult out = dialogue("0\n", select_midi_out);
    EXPECT_EQ(out.out, "MIDI OUT Devices\n----------------\n"
                       "Select MIDI OUT Devide ID: " +
                           error + "Select MIDI OUT Devide ID: \n");
    EXPECT_EQ(out.status, 0);
}

} // namespace
