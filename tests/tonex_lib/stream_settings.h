// What the Linux and the Windows stream tests share: an open before the audio
// system is initialised, and stream settings that PortAudio alone takes badly: a rate that is not a
// number ends the process on an assertion, and too many channels, a callback buffer larger than
// memory or a custom sample format are refused only after lines of PortAudio's own on the error
// stream; a callback buffer of hundreds of megabytes is opened, and its start over ALSA then gives
// up after many seconds with a line of its own. Each must come back as a code, at once, with
// nothing printed.
#pragma once

#include "child.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

// The callback of a stream opened that should not have been: silence, and the
// end at once. Its user data is the size of a frame in bytes.
inline int play_nothing(const void *, void *output, unsigned long frames,
                        const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags,
                        void *frame_bytes) {
    memset(output, 0, frames * *(size_t *)frame_bytes);
    return paComplete;
}

// Opens a stream of each refused setting on the default device, in a child
// of its own, and checks what came back: the code, the record untouched, and
// nothing else on standard output or on the error stream. A stream opened
// all the same is started and closed, as a program would, so that what its
// start prints, and how long it takes (the child's time limit), show too.
inline void expect_settings_refused_quietly() {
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
        {"2^26 frames of stereo floats, 512 MiB",
         {nullptr, 44100, 2, 0, paFloat32, 1ul << 26},
         paBufferTooBig},
        {"one frame over 2 MiB of stereo floats",
         {nullptr, 44100, 2, 0, paFloat32, (1ul << 18) + 1},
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
            size_t frame_bytes = (size_t)s.outChannels * (size_t)Pa_GetSampleSize(s.sampleFormat);
            PaError result = openDefaultAudioStream(&s, play_nothing, &frame_bytes);
            printf("returned %d, record %s\n", result,
                   s.stream == (PaStream *)&marker ? "untouched" : "changed");
            if (result == paNoError) {
                printf("started: %d\n", startAudioStream(&s));
                stopAudioStream(&s);
                closeAudioStream(&s);
            }
        });
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_TRUE(children[i].exited) << "ended by signal " << children[i].status;
        EXPECT_EQ(children[i].out,
                  "returned " + std::to_string(cases[i].code) + ", record untouched\n");
        EXPECT_EQ(children[i].err, "");
    }
}

// Before PortAudio is initialised it knows no device at all; the open says
// which step is missing instead of claiming there is no device, and leaves the
// record as it was.
inline void expect_open_before_initialising_refused() {
    ChildResult child = run_in_child([] {
        int marker;
        AUDIOSTREAM s = {(PaStream *)&marker, 44100, 2, 0, paFloat32, 256};
        size_t frame_bytes = 2 * sizeof(float);
        PaError result = openDefaultAudioStream(&s, play_nothing, &frame_bytes);
        printf("returned %d, record %s\n", result,
               s.stream == (PaStream *)&marker ? "untouched" : "changed");
    });
    EXPECT_TRUE(child.exited && child.status == 0) << child.status;
    EXPECT_EQ(child.out, "\nIn openDefaultAudioStream: You need to initialise the audio system "
                         "with function: initialiseAudioSystem\nreturned " +
                             std::to_string(paNotInitialized) + ", record untouched\n");
    EXPECT_EQ(child.err, "");
}
