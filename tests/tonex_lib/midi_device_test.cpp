// The MIDI half of tonex_lib with the real PortMidi, which finds no MIDI device
// on these machines: the real failure paths.
#include "child.h"
#include "tonex_lib.h"

#include <porttime.h>

#include <gtest/gtest.h>

#include <string>

TEST(RealPortMidi, AFailedStartPrintsPortMidisOwnTextAndKeepsTheCode) {
    std::string out = capture_stdout([] { midi_start(); });
    ASSERT_NE(retval, pmNoError) << "this machine has a MIDI output device 0";
    EXPECT_EQ(out, std::string("error: ") + Pm_GetErrorText(retval) + " \n");
    EXPECT_EQ(mstream, nullptr);
    midi_close();
}

TEST(RealPortMidi, AWholeCueRunsWithoutHarmAfterAFailedOpen) {
    std::string out = capture_stdout([] {
        midi_start();
        program_change(1, 60);
        midi_note(60, 1, 64);
        pause(20);
        midi_note(60, 1, 0);
        midi_close();
    });
    EXPECT_EQ(out, std::string("error: ") + Pm_GetErrorText(retval) + " \n");
}

TEST(RealPortMidi, ManyStartCloseCyclesInOneProcess) {
    std::string out = capture_stdout([] {
        for (int cue = 0; cue < 50; cue++) {
            midi_start();
            program_change(1, 1 + cue);
            midi_close();
        }
    });
    std::string line = std::string("error: ") + Pm_GetErrorText(retval) + " \n";
    std::string expected;
    for (int cue = 0; cue < 50; cue++)
        expected += line;
    EXPECT_EQ(out, expected);
}

TEST(RealPortMidi, PauseWaitsAtLeastItsTimeOnTheRealClock) {
    midi_start();
    midi_close();
    PtTimestamp before = Pt_Time();
    pause(30);
    EXPECT_GE(Pt_Time() - before, 30);
}

TEST(RealPortMidi, PauseBeforeAnyStartStillWaits) {
    ASSERT_FALSE(Pt_Started());
    pause(15);
    EXPECT_TRUE(Pt_Started());
    PtTimestamp before = Pt_Time();
    pause(15);
    EXPECT_GE(Pt_Time() - before, 15);
}
