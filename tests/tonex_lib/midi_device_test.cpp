// The MIDI half of tonex_lib with the real PortMidi. On a machine without a
// MIDI output device 0, as these are, its real failure paths; elsewhere those
// cases are skipped.
#include "child.h"
#include "tonex_lib.h"

#include <porttime.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// True where a start opens device 0 for real: the failure cases are skipped there.
bool output_zero_opens() {
    capture_stdout([] { midi_start(); });
    bool opened = retval == pmNoError;
    midi_close();
    return opened;
}

const char *const HAS_DEVICE = "this machine has a MIDI output device 0; the case needs none";

std::string failed_start_line() {
    return std::string("error: ") + Pm_GetErrorText(retval) + " \n";
}

} // namespace

TEST(RealPortMidi, AFailedStartPrintsPortMidisOwnTextAndKeepsTheCode) {
    if (output_zero_opens())
        GTEST_SKIP() << HAS_DEVICE;
    std::string out = capture_stdout([] { midi_start(); });
    EXPECT_NE(retval, pmNoError);
    EXPECT_EQ(out, failed_start_line());
    EXPECT_EQ(mstream, nullptr);
    midi_close();
}

TEST(RealPortMidi, AWholeCueRunsWithoutHarmAfterAFailedOpen) {
    if (output_zero_opens())
        GTEST_SKIP() << HAS_DEVICE;
    std::string out = capture_stdout([] {
        midi_start();
        program_change(1, 60);
        midi_note(60, 1, 64);
        pause(20);
        midi_note(60, 1, 0);
        midi_close();
    });
    EXPECT_EQ(out, failed_start_line());
}

TEST(RealPortMidi, ManyStartCloseCyclesInOneProcess) {
    if (output_zero_opens())
        GTEST_SKIP() << HAS_DEVICE;
    std::string out = capture_stdout([] {
        for (int cue = 0; cue < 50; cue++) {
            midi_start();
            program_change(1, 1 + cue);
            midi_close();
        }
    });
    std::string expected;
    for (int cue = 0; cue < 50; cue++)
        expected += failed_start_line();
    EXPECT_EQ(out, expected);
}

// The real 1 ms clock: pause waits at least its time, whether a start has run
// the clock already or pause has to start it.
TEST(RealPortMidi, PauseWaitsAtLeastItsTimeOnTheRealClock) {
    const struct {
        const char *what;
        bool start_first;
        int wait;
    } cases[] = {{"after a start", true, 30}, {"before any start", false, 15}};
    for (const auto &c : cases) {
        ChildResult child = run_in_child([&] {
            if (c.start_first)
                capture_stdout([] {
                    midi_start();
                    midi_close();
                });
            bool started_before = Pt_Started();
            pause(c.wait);
            PtTimestamp before = Pt_Time();
            pause(c.wait);
            printf("clock started %d then %d, waited at least %d: %d", started_before, Pt_Started(),
                   c.wait, Pt_Time() - before >= c.wait);
        });
        EXPECT_EQ(child.out, "clock started " + std::to_string(c.start_first) +
                                 " then 1, waited at least " + std::to_string(c.wait) + ": 1")
            << c.what;
    }
}
