// Stream settings that PortAudio alone takes badly, shared by the Linux and
// the Windows stream tests: a rate that is not a number ends the process on
// an assertion, and too many channels, a callback buffer larger than memory
// or a custom sample format are refused only after lines of PortAudio's own
// on the error stream. Each must come back as a code, with nothing printed.
#pragma once

#include "child.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Opens a stream of each refused setting on the default device, in a child
// of its own, and checks what came back: the code, the record untouched, and
// nothing else on standard output or on the error stream.
inline void expect_settings_refused_quietly(PaStreamCallback *callback) {
    const struct {
        const char *what;
        AUDIOSTREAM settings;
        PaError code;
    } cases[] = {
        {"a rate that is not a number", {nullptr, NAN, 2, 0, paFloat32, 256}, paInvalidSampleRate},
        {"1024 channels", {nullptr, 44100, 1024, 0, paFloat32, 256}, paInvalidChannelCount},
        {"4294967295 frames per buffer",
         {nullptr, 44100, 2, 0, paFloat32, 4294967295ul},
         paBufferTooBig},
        {"a custom sample format",
         {nullptr, 44100, 2, 0, paCustomFormat, 256},
         paSampleFormatNotSupported},
    };
    const int count = sizeof cases / sizeof cases[0];
    // All cases run before any is checked (see run_in_child).
    ChildResult children[count];
    for (int i = 0; i < count; i++)
        children[i] = run_in_child([&] {
            initialiseAudioSystem();
            int marker;
            AUDIOSTREAM s = cases[i].settings;
            s.stream = (PaStream *)&marker;
            PaError result = openDefaultAudioStream(&s, callback, nullptr);
            printf("returned %d, record %s\n", result,
                   s.stream == (PaStream *)&marker ? "untouched" : "changed");
        });
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(children[i].exited) << "ended by signal " << children[i].status;
        EXPECT_EQ(children[i].out,
                  "returned " + std::to_string(cases[i].code) + ", record untouched\n");
        EXPECT_EQ(children[i].err, "");
    }
}
