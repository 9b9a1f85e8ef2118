// The MIDI device dialogues with the recording stand-in for PortMidi, which
// offers one input and one output device: transcripts byte for byte.
#include "child.h"
#include "recording_portmidi.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Makes text the whole of standard input.
void type_in(const std::string &text) {
    FILE *file = tmpfile();
    fputs(text.c_str(), file);
    // Rewinding writes the buffered text out and puts the file offset back to 0. The descriptor
    // duplicated below shares that offset, so stdin reads from the first byte.
    rewind(file);
    // Whatever stdin's buffer held from before is dropped: by reopening it
    // (POSIX), or by a seek in msvcrt, which cannot reopen without a name.
#ifdef _WIN32
    dup2(fileno(file), fileno(stdin));
    ASSERT_EQ(fseek(stdin, 0, SEEK_SET), 0);
#else
    // Reopening has to come before dup2: it may change what stdin's descriptor refers to, and dup2
    // then puts the temporary file there.
    ASSERT_NE(freopen(nullptr, "r", stdin), nullptr);
    dup2(fileno(file), fileno(stdin));
#endif
    // Closes only this stream's own descriptor; the duplicate under stdin keeps the temporary file
    // alive.
    fclose(file);
    clearerr(stdin);
}

PmDeviceInfo device(const char *interf, const char *name, int input, int output, int opened) {
    PmDeviceInfo info = {};
    info.structVersion = 1;
    info.interf = interf;
    info.name = name;
    info.input = input;
    info.output = output;
    info.opened = opened;
    return info;
}

const std::string kError = "error: recorded error " + std::to_string(pmInvalidDeviceId) + " \n\n";
// Listings hold only the devices of their own direction, and match the printed text byte for byte,
// spelling and padding included.
const std::string kInListing = "MIDI IN Devices\n----------------\n"
                               "Device ID: 1\n"
                               "Intreface: ALSA\n     Name: Keys In\n"
                               "   Inputs: 1\n"
                               "  Opened?: false\n\n";
const std::string kOutListing = "MIDI OUT Devices\n----------------\n"
                                "Device ID: 0\n"
                                "Intreface: ALSA\n     Name: Synth Out\n"
                                "  Outputs: 1\n"
                                "  Opened?: true\n\n";
const std::string kInPrompt = "Select MIDI IN Devide ID: ";
const std::string kOutPrompt = "Select MIDI OUT Devide ID: ";

class MidiSelect : public ::testing::Test {
  protected:
    // Differs from recorded_stream(0), which a successful open yields below, so a handle still
    // equal to it was never assigned. Declared before handle, whose initialiser reads it.
    PortMidiStream *const untouched = recorded_stream(63);
    PortMidiStream *handle = untouched;

    void SetUp() override {
        reset_recording();
        // A device's position here is its id: 0 is the output, 1 the input.
        recording.devices = {device("ALSA", "Synth Out", 0, 1, 1),
                             device("ALSA", "Keys In", 1, 0, 0)};
        // A value that neither a successful open nor a refused id leaves, so the checks on retval
        // show that the dialogue set it.
        retval = pmHostError;
    }
    std::string select_in(const std::string &typed) {
        type_in(typed);
        return capture_stdout([&] { select_midi_in(&handle); });
    }
    std::string select_out(const std::string &typed) {
        type_in(typed);
        return capture_stdout([&] { select_midi_out(&handle); });
    }
};

TEST_F(MidiSelect, InputRefusesAnOutputDeviceThenOpensTheChosenOneWithEcho) {
    EXPECT_EQ(select_in("0\n1\n"), kInListing + kInPrompt + "0\n\n" + kError + kInPrompt + "1\n\n" +
                                       "Selected device 1\n\n");
    EXPECT_EQ(retval, pmNoError);
    // Stream 0 although this was the second attempt: the refused open used up no stream number.
    EXPECT_EQ(handle, recorded_stream(0));
    ASSERT_EQ(recording.opens.size(), 2u);
    EXPECT_FALSE(recording.opens[1].output);
    EXPECT_EQ(recording.opens[1].device, 1);
}

TEST_F(MidiSelect, OutputRefusesAnUnlistedIdThenOpensTheChosenOneWithoutEcho) {
    EXPECT_EQ(select_out("7\n0\n"),
              kOutListing + kOutPrompt + kError + kOutPrompt + "Selected device 0\n\n");
    EXPECT_EQ(retval, pmNoError);
    EXPECT_EQ(handle, recorded_stream(0));
    ASSERT_EQ(recording.opens.size(), 2u);
    EXPECT_TRUE(recording.opens[1].output);
    EXPECT_EQ(recording.opens[1].device, 0);
    EXPECT_EQ(recording.opens[0].device, 7) << "an id not listed is still tried";
}

// Three unusable lines each bring back the prompt with no error text; the fourth is accepted
// despite its leading spaces, making four prompts and one open.
TEST_F(MidiSelect, TextThatIsNotANumberIsSkippedWithItsLine) {
    // "abc" and "+x 1" are dropped with their lines; 99999999999 does not fit an int.
    EXPECT_EQ(select_in("abc\n+x 1\n99999999999\n  1\n"), kInListing + kInPrompt + kInPrompt +
                                                              kInPrompt + kInPrompt + "1\n\n" +
                                                              "Selected device 1\n\n");
    EXPECT_EQ(recording.opens.size(), 1u) << "no open with an id that was never read";
    EXPECT_EQ(handle, recorded_stream(0));
}

TEST_F(MidiSelect, EndOfInputStopsTheDialogueWithAnError) {
    struct Case {
        const char *typed;
        size_t opens;
    };
    // In the last case 0 is refused, then 5 is read and tried before the input ends in " x": two
    // opens.
    for (Case c : {Case{"", 0}, Case{"0\n", 1}, Case{"junk", 0}, Case{"0\n5 x", 2}}) {
        // The framework runs SetUp once per test, so each further case calls it to empty the
        // recorded opens. It does not reset handle.
        SetUp();
        handle = untouched;
        std::string out = select_in(c.typed);
        // Compares only the tail: an unanswered prompt and the newline that ends the dialogue.
        EXPECT_EQ(out.substr(out.size() - kInPrompt.size() - 1), kInPrompt + "\n") << c.typed;
        // Holds even for empty input, where no open was tried that could have set it.
        EXPECT_EQ(retval, pmInvalidDeviceId) << c.typed;
        EXPECT_EQ(handle, untouched) << c.typed;
        EXPECT_EQ(recording.opens.size(), c.opens) << c.typed;
    }
}

} // namespace
