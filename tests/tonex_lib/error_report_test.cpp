// checkErr's lines for the three libraries and for unknown scopes, with the
// real texts of PortAudio, PortMidi and libsndfile; random_number's ranges.
#include "child.h"
#include "random_range.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// One row per call of checkErr. An empty expected string means the call must print nothing at all,
// not even a newline.
struct ErrCase {
    int err;
    int scope;
    const char *message;
    std::string expected;
};

TEST(CheckErr, PrintsOneLinePerScopeAndReturnsTheCode) {
    // Code 0 is silent for the three library scopes, yet an unknown scope prints its line even
    // then: scope 7 with code 0 gives "Error: 0". Unknown scopes leave the message out, hence
    // "unused".
    const ErrCase cases[] = {
        {0, kSndFileSystem, "wavread: closing file", ""},
        {0, kAudioSystem, "x", ""},
        {0, kMIDISystem, "x", ""},
        {0, 7, "unused", "Error: 0\n"},
        {-3, 9, "unused", "Error: -3\n"},
        {5, -1, "unused", "Error: 5\n"},
        {paInvalidDevice, kAudioSystem, "opening",
         std::string("Audio system: ") + Pa_GetErrorText(paInvalidDevice) + " [opening]\n"},
        {pmInvalidDeviceId, kMIDISystem, "select",
         std::string("MIDI system: ") + Pm_GetErrorText(pmInvalidDeviceId) + " [select]\n"},
        {SF_ERR_UNRECOGNISED_FORMAT, kSndFileSystem, "wavread: opening file",
         std::string("Sound File system: ") + sf_error_number(SF_ERR_UNRECOGNISED_FORMAT) +
             " [wavread: opening file]\n"},
    };
    for (const ErrCase &c : cases) {
        // An empty library text would appear in both expected and actual output and so go
        // unnoticed. "Audio system: " puts ": " at 12, so with no text " [" is found at 14, which
        // is not greater than 12 + 2.
        if (c.err != 0 && c.scope >= 0 && c.scope <= 2) {
            ASSERT_GT(c.expected.find(" ["), c.expected.find(": ") + 2) << "an empty library text";
        }
        // No row uses this code, so a result that was never assigned cannot match.
        int result = -12345;
        std::string out = capture_stdout([&] { result = checkErr(c.err, c.scope, c.message); });
        EXPECT_EQ(out, c.expected) << "code " << c.err << ", scope " << c.scope;
        EXPECT_EQ(result, c.err);
    }
}

TEST(RandomNumber, DrawsOneValueWithinTheBoundsInEitherOrder) {
    check_ranged_random(random_number);
}

TEST(RandomNumber, RangesWiderThanAnIntStayWithinTheirBounds) {
    check_wide_ranged_random(random_number);
}

} // namespace
