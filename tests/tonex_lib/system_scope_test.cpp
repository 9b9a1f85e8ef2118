// systemScope from a file of the caller's: its enumeration has a name, so a
// program can declare its own variables of it, set the library's global, read
// it back and hand it to checkErr. This file building is half of the check.
#include "child.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <string>

TEST(SystemScope, IsTheCallersToSetReadAndPassOn) {
    EXPECT_EQ(systemScope, kAudioSystem) << "zero at program start";
    struct Case {
        SYSTEMSCOPE scope;
        int err;
        const char *line_start;
    } cases[] = {{kSndFileSystem, SF_ERR_UNRECOGNISED_FORMAT, "Sound File system: "},
                 {kMIDISystem, pmInvalidDeviceId, "MIDI system: "},
                 {kAudioSystem, paInvalidDevice, "Audio system: "}};
    for (const Case &c : cases) {
        systemScope = c.scope;
        std::string out = capture_stdout([&] { checkErr(c.err, systemScope, "a note"); });
        EXPECT_EQ(out.rfind(c.line_start, 0), 0u) << out;
        EXPECT_EQ(systemScope, c.scope) << "the library leaves it alone";
    }
}
