// The bytes and calls that the MIDI half of tonex_lib sends, seen through the
// recording stand-in for PortMidi (the real one finds no device here).
#include "child.h"
#include "recording_portmidi.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The part of a recorded message that the tests compare. The fields are ints, so 0xC2 compares and
// prints as a number, not as a character.
struct Bytes {
    int status, data1, data2;
    bool operator==(const Bytes &o) const {
        return status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

// GoogleTest uses this to show both sides of a failed comparison in hex. Three ints of up to eight
// digits, two spaces and the terminator need 27 characters, so 32 are enough.
std::ostream &operator<<(std::ostream &os, const Bytes &b) {
    char text[32];
    snprintf(text, sizeof text, "%02X %02X %02X", b.status, b.data1, b.data2);
    return os << text;
}

// Copies the recording in sending order but drops each message's top, when and stream; a test that
// cares about those reads recording.messages itself.
std::vector<Bytes> sent() {
    std::vector<Bytes> bytes;
    for (const RecordedMessage &m : recording.messages)
        bytes.push_back({m.status, m.data1, m.data2});
    return bytes;
}

class Midi : public ::testing::Test {
  protected:
    // mstream and retval are globals that outlive a test, so they are reset along with the
    // recording; otherwise a stream left by one test would look open to the next.
    void SetUp() override {
        reset_recording();
        mstream = nullptr;
        retval = pmNoError;
    }
};

} // namespace

TEST_F(Midi, MessageBytesFollowTheTruncatingArithmetic) {
    // The expected statuses fit type | (channel % 16 + 1), cut to eight bits. Channel 15 gives 16:
    // 0xC0 | 0x10 is 0xD0, but 0x90 already has that bit and stays 0x90. Channel -2 gives -1, all
    // bits set, hence 0xFF. Instruments fit instrument % 128 + 1, so 127 becomes 0x80 and 128
    // becomes 1. Pitch 300 is 0x12C and keeps 0x2C.
    const struct {
        const char *call;
        void (*send)();
        Bytes bytes;
    } cases[] = {
        // What the game sends.
        {"program_change(1, 1)", [] { program_change(1, 1); }, {0xC2, 0x02, 0}},
        {"program_change(1, 60)", [] { program_change(1, 60); }, {0xC2, 0x3D, 0}},
        {"program_change(1, 80)", [] { program_change(1, 80); }, {0xC2, 0x51, 0}},
        {"program_change(1, 100)", [] { program_change(1, 100); }, {0xC2, 0x65, 0}},
        {"midi_note(60, 1, 64)", [] { midi_note(60, 1, 64); }, {0x92, 0x3C, 0x40}},
        {"midi_note(60, 1, 0)", [] { midi_note(60, 1, 0); }, {0x92, 0x3C, 0x00}},
        // Channels: one higher, 15 carries into the type, 16 wraps, negatives keep their sign.
        {"program_change(0, 0)", [] { program_change(0, 0); }, {0xC1, 0x01, 0}},
        {"midi_note(60, 14, 64)", [] { midi_note(60, 14, 64); }, {0x9F, 0x3C, 0x40}},
        {"program_change(15, 5)", [] { program_change(15, 5); }, {0xD0, 0x06, 0}},
        {"midi_note(60, 15, 64)", [] { midi_note(60, 15, 64); }, {0x90, 0x3C, 0x40}},
        {"program_change(16, 5)", [] { program_change(16, 5); }, {0xC1, 0x06, 0}},
        {"midi_note(60, 17, 64)", [] { midi_note(60, 17, 64); }, {0x92, 0x3C, 0x40}},
        {"midi_note(60, -1, 64)", [] { midi_note(60, -1, 64); }, {0x90, 0x3C, 0x40}},
        {"program_change(-1, 5)", [] { program_change(-1, 5); }, {0xC0, 0x06, 0}},
        {"midi_note(60, -2, 64)", [] { midi_note(60, -2, 64); }, {0xFF, 0x3C, 0x40}},
        {"program_change(-2, 5)", [] { program_change(-2, 5); }, {0xFF, 0x06, 0}},
        {"midi_note(60, -15, 64)", [] { midi_note(60, -15, 64); }, {0xF2, 0x3C, 0x40}},
        // Instruments: one higher, no masking to seven bits.
        {"program_change(1, 0)", [] { program_change(1, 0); }, {0xC2, 0x01, 0}},
        {"program_change(1, 126)", [] { program_change(1, 126); }, {0xC2, 0x7F, 0}},
        {"program_change(1, 127)", [] { program_change(1, 127); }, {0xC2, 0x80, 0}},
        {"program_change(1, 128)", [] { program_change(1, 128); }, {0xC2, 0x01, 0}},
        {"program_change(1, -1)", [] { program_change(1, -1); }, {0xC2, 0x00, 0}},
        // Pitch keeps its low eight bits; velocity is taken % 128.
        {"midi_note(300, 1, 64)", [] { midi_note(300, 1, 64); }, {0x92, 0x2C, 0x40}},
        {"midi_note(200, 1, 64)", [] { midi_note(200, 1, 64); }, {0x92, 0xC8, 0x40}},
        {"midi_note(60, 1, 128)", [] { midi_note(60, 1, 128); }, {0x92, 0x3C, 0x00}},
        {"midi_note(60, 1, -1)", [] { midi_note(60, 1, -1); }, {0x92, 0x3C, 0xFF}},
    };
    // One start serves all the rows, so each message must go to the first recorded stream.
    midi_start();
    ASSERT_EQ(retval, pmNoError);
    for (const auto &c : cases) {
        // midi_start has already sent a program change of its own, and each row adds a message;
        // without clearing, the size check below would fail.
        recording.messages.clear();
        c.send();
        ASSERT_EQ(recording.messages.size(), 1u) << c.call;
        const RecordedMessage &m = recording.messages[0];
        EXPECT_EQ(sent()[0], c.bytes) << c.call;
        EXPECT_EQ(m.top, 0) << c.call;
        EXPECT_EQ(m.when, 0) << c.call;
        EXPECT_EQ(m.stream, recorded_stream(0)) << c.call;
    }
}

TEST_F(Midi, EveryStartOpensOutputDeviceZeroThenSelectsProgramOne) {
    for (int cue = 0; cue < 3; cue++) {
        midi_start();
        midi_close();
    }
    ASSERT_EQ(recording.opens.size(), 3u);
    for (const RecordedOpen &open : recording.opens) {
        EXPECT_TRUE(open.output);
        EXPECT_EQ(open.device, 0);
    }
    // The single Pm_WriteShort is the program change midi_start sends by itself. The clock is
    // started before the output is opened, and the stream is closed before Pm_Terminate.
    std::vector<std::string> one_cue = {"Pm_Initialize", "Pt_Start(1, null, null)",
                                        "Pm_OpenOutput", "Pm_WriteShort",
                                        "Pm_Close",      "Pm_Terminate"};
    std::vector<std::string> expected;
    for (int cue = 0; cue < 3; cue++)
        expected.insert(expected.end(), one_cue.begin(), one_cue.end());
    EXPECT_EQ(recording.calls, expected);
    EXPECT_EQ(sent(), (std::vector<Bytes>(3, Bytes{0xC2, 0x02, 0})));
    // Each start gets a stream of its own, and each close must hand back that same one, not an
    // earlier one.
    EXPECT_EQ(recording.closed, (std::vector<PortMidiStream *>{
                                    recorded_stream(0), recorded_stream(1), recorded_stream(2)}));
}

TEST_F(Midi, AWholeCueSendsItsBytesInOrder) {
    midi_start();
    program_change(1, 60);
    midi_note(60, 1, 64);
    pause(1000);
    midi_note(60, 1, 0);
    midi_close();
    // The first entry comes from midi_start, not from the cue. The pause adds no bytes, and the
    // note ends with a second note-on at velocity 0, which MIDI treats as a note-off.
    EXPECT_EQ(sent(),
              (std::vector<Bytes>{
                  {0xC2, 0x02, 0}, {0xC2, 0x3D, 0}, {0x92, 0x3C, 0x40}, {0x92, 0x3C, 0x00}}));
}

TEST_F(Midi, AFailedOpenPrintsOneLineKeepsTheCodeAndSendsNothing) {
    recording.open_result = pmInvalidDeviceId;
    std::string out = capture_stdout([] {
        midi_start();
        program_change(1, 60);
        midi_note(60, 1, 64);
        midi_note(60, 1, 0);
        midi_close();
    });
    // The space before the newline is part of the line. The three sends and the close after the
    // failed start must add nothing to it.
    EXPECT_EQ(out, std::string("error: ") + Pm_GetErrorText(pmInvalidDeviceId) + " \n");
    // The later calls, midi_close included, must leave the code of the failed open in place.
    EXPECT_EQ(retval, pmInvalidDeviceId);
    EXPECT_TRUE(recording.messages.empty());
    EXPECT_TRUE(recording.closed.empty()) << "closed a stream that never opened";
    // Even with no stream to close, midi_close still ends PortMidi.
    EXPECT_EQ(recording.calls.back(), "Pm_Terminate");
}

// A program that never called midi_start is told so, once, whichever call
// comes first; nothing is sent. Each in a child: the line is once a process.
TEST_F(Midi, ACallBeforeAnyStartSaysOnceThatMidiStartIsMissing) {
    // Both rows mix the two functions, so the line must name whichever came first, and the other
    // function must not print a line of its own.
    const struct {
        const char *first;
        void (*calls)();
    } cases[] = {
        {"midi_note",
         [] {
             midi_note(60, 1, 64);
             program_change(1, 60);
             midi_note(60, 1, 0);
         }},
        {"program_change",
         [] {
             program_change(1, 60);
             midi_note(60, 1, 64);
             program_change(1, 61);
         }},
    };
    for (const auto &c : cases) {
        ChildResult child = run_in_child([&] {
            c.calls();
            // The count is printed because the messages are recorded in the child process; the
            // parent judges by its output.
            printf("sent %zu\n", recording.messages.size());
        });
        EXPECT_EQ(child.status, 0) << c.first;
        EXPECT_EQ(child.out, std::string("\nIn ") + c.first +
                                 ": You need to open the MIDI output with function: "
                                 "midi_start\nsent 0\n");
    }
}

// After a failed midi_start, or after midi_close, messages are dropped without
// a word: the game's cues rely on it, and its transcripts show none.
TEST_F(Midi, AfterAFailedStartOrACloseMessagesAreDroppedSilently) {
    // mstream is null in these cases just as it is before any start, so a null stream alone cannot
    // decide whether the missing-start line is printed.
    const struct {
        const char *after;
        PmError open_result;
        bool close;
        std::string printed;
    } cases[] = {
        {"a failed midi_start", pmInvalidDeviceId, false,
         std::string("error: ") + Pm_GetErrorText(pmInvalidDeviceId) + " \n"},
        {"a failed midi_start and midi_close", pmInvalidDeviceId, true,
         std::string("error: ") + Pm_GetErrorText(pmInvalidDeviceId) + " \n"},
        {"midi_start and midi_close", pmNoError, true, ""},
    };
    for (const auto &c : cases) {
        // Set before the child runs, so that its midi_start meets this result.
        recording.open_result = c.open_result;
        ChildResult child = run_in_child([&] {
            midi_start();
            if (c.close)
                midi_close();
            // A successful midi_start records its own program change; left in, it would make the
            // last case report one message sent.
            recording.messages.clear();
            program_change(1, 60);
            midi_note(60, 1, 64);
            printf("sent %zu, stream %s\n", recording.messages.size(), mstream ? "open" : "none");
        });
        EXPECT_EQ(child.status, 0) << c.after;
        EXPECT_EQ(child.out, c.printed + "sent 0, stream none\n") << c.after;
    }
}

// pause reads the clock once, then until the difference reaches the wait.
TEST_F(Midi, PauseReturnsOnTheFirstReadingFarEnoughFromTheFirst) {
    // The readings include the first one. Waiting 2 from 100 passes 100, 101 and 101 and stops at
    // 102, the fifth reading, leaving 200 unread. A wait of 0 or less still takes a second
    // reading, even when the clock has gone back from 100 to 90.
    const struct {
        int wait;
        std::vector<PtTimestamp> clock;
        int readings;
    } cases[] = {
        {0, {100, 100, 100}, 2},
        {-5, {100, 90, 100}, 2},
        {2, {100, 100, 101, 101, 102, 200}, 5},
        {2, {100, 105}, 2},
        {1000, {0, 500, 999, 1000, 1001}, 4},
        // The 32-bit count wraps: the signed difference still measures the wait.
        {3, {2147483646, 2147483647, -2147483648, -2147483647}, 4},
    };
    for (const auto &c : cases) {
        // The count of readings would otherwise carry over from the row before.
        reset_recording();
        // Marks the clock as running, so these rows measure only the waiting; the next test covers
        // a clock not yet started.
        recording.clock_started = true;
        recording.clock.assign(c.clock.begin(), c.clock.end());
        pause(c.wait);
        EXPECT_EQ(recording.clock_readings, c.readings) << "pause(" << c.wait << ")";
    }
}

TEST_F(Midi, PauseStartsTheClockWhenNoOpenHasYet) {
    recording.clock.assign({0, 1, 2, 3});
    pause(3);
    // The start is the only call logged; clock readings are counted apart. From 0, a wait of 3
    // ends at the fourth reading.
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"Pt_Start(1, null, null)"}));
    EXPECT_EQ(recording.clock_readings, 4);
}

TEST_F(Midi, PauseKeepsTheTimeWaitedWhenTheClockIsSteppedBack) {
    // After 3 ms of a 5 ms wait the clock jumps back an hour; the wait ends
    // 2 ms later instead of an hour later.
    recording.clock_started = true;
    // The steps count 1, 2, 0 for the jump back, 1 and 1, which makes 5 at 1400002, the sixth
    // reading. Measured from 5000000 alone, the difference would be hugely negative after the
    // jump. The last value is spare, so a wait that runs one reading too long shows up as 7.
    recording.clock.assign({5000000, 5000001, 5000003, 1400000, 1400001, 1400002, 1400003});
    pause(5);
    EXPECT_EQ(recording.clock_readings, 6);
}
