// Output streams through the real PortAudio on Windows, to the default
// device (under Wine: Wine's sound mapper, over ALSA's null device). What is
// played cannot be recorded there; the callbacks, the end of the stream and
// every call's code are checked.
#include "../tonex_lib/stream_settings.h"
#include "child.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

// Shared by the test and PortAudio's callbacks. The test polls finished while the stream runs,
// hence the atomic; the plain frame counts are read only after the stream is closed.
struct Playback {
    unsigned long frames_left;
    unsigned long frames_played = 0;
    std::atomic<int> callbacks{0};
    std::atomic<bool> finished{false};
};

int play_silence(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                 PaStreamCallbackFlags, void *user) {
    Playback *p = (Playback *)user;
    float *out = (float *)output;
    // Two interleaved float samples a frame, matching the 2 channels and paFloat32 the test opens
    // with.
    for (unsigned long i = 0; i < 2 * frames; i++)
        out[i] = 0;
    // The whole buffer is silenced, but only frames still owed are counted: with 256 a call, 17
    // calls take 4352 of 4410 and the 18th counts 58, then returns paComplete.
    unsigned long played = frames < p->frames_left ? frames : p->frames_left;
    p->frames_left -= played;
    p->frames_played += played;
    p->callbacks++;
    return p->frames_left == 0 ? paComplete : paContinue;
}

void mark_finished(void *user) {
    ((Playback *)user)->finished = true;
}

TEST(AudioStream, AStreamRunsItsCallbacksToTheEndOnTheDefaultDevice) {
    Playback playback;
    playback.frames_left = 4410; // a tenth of a second
    AUDIOSTREAM s = {nullptr, 44100, 2, 0, paFloat32, 256};
    // Each code starts at a value its check refuses, so a call that was never reached cannot pass.
    PaError init = -1, open = -1, finished = -1, start = -1, restart = 0, stop = -1, close = -1,
            close_again = 0;
    std::string out = capture_stdout([&] {
        init = initialiseAudioSystem();
        open = openDefaultAudioStream(&s, play_silence, &playback);
        if (open != paNoError)
            return;
        // PortAudio takes a finished callback only while the stream is stopped, so this precedes
        // the start.
        finished = setAudioStreamFinishedCallback(&s, mark_finished);
        start = startAudioStream(&s);
        restart = startAudioStream(&s);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!playback.finished && std::chrono::steady_clock::now() < give_up)
            Pa_Sleep(5);
        // A stream ended by paComplete is inactive but not yet stopped to PortAudio, so this stop
        // still succeeds.
        stop = stopAudioStream(&s);
        close = closeAudioStream(&s);
        close_again = closeAudioStream(&s);
        terminateAudioSystem();
    });
    // Checked outside the lambda, since a failure message printed in there would land in the
    // captured output.
    EXPECT_EQ(init, paNoError);
    ASSERT_EQ(open, paNoError) << Pa_GetErrorText(open);
    EXPECT_EQ(out, "") << "stream operations print nothing";
    EXPECT_EQ(finished, paNoError);
    EXPECT_EQ(start, paNoError);
    EXPECT_EQ(restart, paStreamIsNotStopped) << "PortAudio's code, unchanged";
    EXPECT_TRUE(playback.finished) << "the finished callback never came";
    EXPECT_EQ(playback.frames_played, 4410u);
    // Integer division gives 17, one below the 18 calls that buffers of 256 need.
    EXPECT_GE(playback.callbacks, 4410 / 256);
    EXPECT_EQ(stop, paNoError);
    EXPECT_EQ(close, paNoError);
    EXPECT_EQ(close_again, paBadStreamPtr);
    EXPECT_EQ(s.stream, nullptr);
}

TEST(AudioStream, SettingsPortAudioTakesBadlyAreRefusedWithACodeAndNothingPrinted) {
    expect_settings_refused_quietly();
}

TEST(AudioStream, OpeningBeforeInitialisingSaysSoAndReturnsTheCode) {
    expect_open_before_initialising_refused();
}

} // namespace
