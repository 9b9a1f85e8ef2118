// Output streams through the real PortAudio and ALSA. There is no sound
// hardware here, so each test gives ALSA its own configuration under a
// temporary HOME: a default device that writes what it is sent to a file
// (the file plugin over the null device), or no default device at all.
#include "child.h"
#include "stream_settings.h"
#include "temp_dir.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class AudioStream : public TempDirTest {
  protected:
    const char *home = getenv("HOME");
    std::string saved_home = home ? home : "";

    void TearDown() override {
        if (home)
            setenv("HOME", saved_home.c_str(), 1);
        else
            unsetenv("HOME");
        TempDirTest::TearDown();
    }

    // ALSA reads ~/.asoundrc when PortAudio initialises, so HOME is set before that.
    std::string use_file_device() {
        std::string capture = dir + "/played.raw";
        std::ofstream(dir + "/.asoundrc") << "pcm.!default {\n"
                                             "    type file\n"
                                             "    slave.pcm \"null\"\n"
                                             "    file \""
                                          << capture
                                          << "\"\n"
                                             "    format \"raw\"\n"
                                             "}\n";
        setenv("HOME", dir.c_str(), 1);
        return capture;
    }
};

// What the callback plays: a stereo signal whose every sample is distinct.
struct Playback {
    std::vector<float> signal; // interleaved, 2 channels
    size_t next = 0;           // the next frame to play
    std::atomic<int> callbacks{0};
    std::atomic<bool> finished{false};
};

int play_signal(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                PaStreamCallbackFlags, void *user) {
    Playback *p = (Playback *)user;
    float *out = (float *)output;
    size_t total = p->signal.size() / 2;
    for (unsigned long i = 0; i < frames; i++, p->next++) {
        bool inside = p->next < total;
        out[2 * i] = inside ? p->signal[2 * p->next] : 0;
        out[2 * i + 1] = inside ? p->signal[2 * p->next + 1] : 0;
    }
    p->callbacks++;
    return p->next >= total ? paComplete : paContinue;
}

void mark_finished(void *user) {
    ((Playback *)user)->finished = true;
}

std::vector<float> read_floats(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> floats(bytes.size() / sizeof(float));
    memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
    return floats;
}

// Where needle starts in haystack, or -1.
long find_run(const std::vector<float> &haystack, const std::vector<float> &needle) {
    for (size_t at = 0; at + needle.size() <= haystack.size(); at++)
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + at))
            return (long)at;
    return -1;
}

TEST_F(AudioStream, AStereoFloatStreamPlaysItsCallbacksSignalToTheDefaultDevice) {
    std::string capture = use_file_device();
    Playback playback;
    for (int i = 0; i < 5000; i++) {
        playback.signal.push_back(0.0001f * (i + 1));
        playback.signal.push_back(-0.0001f * (i + 1));
    }
    AUDIOSTREAM s = {nullptr, 44100, 2, 7 /* never read */, paFloat32, 256};
    PaError open = -1, finished = -1, start = -1, stop = -1, close = -1;
    PaError restart_while_running = 0;
    double rate = 0, input_latency = -1;
    std::string out = capture_stdout([&] {
        ASSERT_EQ(initialiseAudioSystem(), paNoError);
        open = openDefaultAudioStream(&s, play_signal, &playback);
        if (open != paNoError)
            return;
        rate = Pa_GetStreamInfo(s.stream)->sampleRate;
        input_latency = Pa_GetStreamInfo(s.stream)->inputLatency;
        finished = setAudioStreamFinishedCallback(&s, mark_finished);
        start = startAudioStream(&s);
        restart_while_running = startAudioStream(&s);
        // The null device is not paced: the whole signal plays at once.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Pa_IsStreamActive(s.stream) == 1 && std::chrono::steady_clock::now() < give_up)
            Pa_Sleep(2);
        stop = stopAudioStream(&s);
        close = closeAudioStream(&s);
        terminateAudioSystem();
    });
    ASSERT_EQ(open, paNoError) << Pa_GetErrorText(open);
    EXPECT_EQ(out, "") << "stream operations print nothing";
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(input_latency, 0.0) << "output only";
    EXPECT_EQ(finished, paNoError);
    EXPECT_EQ(start, paNoError);
    EXPECT_EQ(restart_while_running, paStreamIsNotStopped) << "PortAudio's code, unchanged";
    EXPECT_EQ(stop, paNoError);
    EXPECT_EQ(close, paNoError);
    EXPECT_TRUE(playback.finished);
    EXPECT_GE(playback.callbacks, 5000 / 256);

    std::vector<float> played = read_floats(capture);
    long at = find_run(played, playback.signal);
    EXPECT_GE(at, 0) << "the signal was not found whole among " << played.size() << " samples";
    EXPECT_EQ(at % 2, 0) << "left and right swapped";
}

TEST_F(AudioStream, OperationsOnAStoppedStreamReturnPortAudiosCodes) {
    use_file_device();
    Playback playback;
    AUDIOSTREAM s = {nullptr, 22050, 1, 0, paFloat32, 64};
    PaError stop_before_start = 0, close = -1;
    std::string out = capture_stdout([&] {
        initialiseAudioSystem();
        if (openDefaultAudioStream(&s, play_signal, &playback) != paNoError)
            return;
        stop_before_start = stopAudioStream(&s);
        close = closeAudioStream(&s);
        terminateAudioSystem();
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(stop_before_start, paStreamIsStopped);
    EXPECT_EQ(close, paNoError);
}

// A closed stream's memory is PortAudio's again, and a later stream may get
// the same address: a record closed twice must not reach the stream it no
// longer owns, nor any other.
TEST_F(AudioStream, AClosedRecordForgetsItsStreamAndASecondCloseTouchesNothing) {
    use_file_device();
    Playback playback;
    AUDIOSTREAM first = {nullptr, 22050, 1, 0, paFloat32, 64};
    AUDIOSTREAM second = first;
    PaError close = -1, close_again = -1, other_start = -1, other_stop = -1, other_close = -1;
    PaStream *after_close = &playback; // anything but none
    std::string out = capture_stdout([&] {
        ASSERT_EQ(initialiseAudioSystem(), paNoError);
        ASSERT_EQ(openDefaultAudioStream(&first, play_signal, &playback), paNoError);
        close = closeAudioStream(&first);
        after_close = first.stream;
        ASSERT_EQ(openDefaultAudioStream(&second, play_signal, &playback), paNoError);
        close_again = closeAudioStream(&first);
        other_start = startAudioStream(&second);
        other_stop = stopAudioStream(&second);
        other_close = closeAudioStream(&second);
        terminateAudioSystem();
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(close, paNoError);
    EXPECT_EQ(after_close, nullptr);
    EXPECT_EQ(close_again, paBadStreamPtr);
    EXPECT_EQ(other_start, paNoError) << "the second close reached the other stream";
    EXPECT_EQ(other_stop, paNoError);
    EXPECT_EQ(other_close, paNoError);
}

TEST_F(AudioStream, SettingsPortAudioTakesBadlyAreRefusedWithACodeAndNothingPrinted) {
    use_file_device();
    expect_settings_refused_quietly();
}

// The largest callback buffer the open takes, 2 MiB, plays as a smaller one
// does: ALSA's start, which fills about two of them with silence first, is
// done well within the second PortAudio gives it, with nothing on either stream.
TEST_F(AudioStream, TheLargestCallbackBufferPlaysQuietly) {
    use_file_device();
    ChildResult child = run_in_child([] {
        const unsigned long frames = 1ul << 18; // of stereo floats: 2 MiB
        Playback playback;
        playback.signal.assign(2 * 3 * frames, 0.5f); // three callbacks' worth
        AUDIOSTREAM s = {nullptr, 44100, 2, 0, paFloat32, frames};
        initialiseAudioSystem();
        PaError open = openDefaultAudioStream(&s, play_signal, &playback);
        printf("open %d\n", open);
        if (open != paNoError)
            return;
        printf("start %d\n", startAudioStream(&s));
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (playback.callbacks < 2 && std::chrono::steady_clock::now() < give_up)
            Pa_Sleep(2);
        printf("called back: %s\n", playback.callbacks >= 2 ? "yes" : "no");
        printf("stop %d\n", stopAudioStream(&s));
        printf("close %d\n", closeAudioStream(&s));
        terminateAudioSystem();
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.status;
    EXPECT_EQ(child.out, "open 0\nstart 0\ncalled back: yes\nstop 0\nclose 0\n");
    EXPECT_EQ(child.err, "");
}

TEST_F(AudioStream, OpeningBeforeInitialisingSaysSoAndReturnsTheCode) {
    use_file_device();
    expect_open_before_initialising_refused();
}

// Whether PortAudio finds a default output device.
bool has_default_output() {
    Pa_Initialize();
    bool found = Pa_GetDefaultOutputDevice() != paNoDevice;
    Pa_Terminate();
    return found;
}

TEST_F(AudioStream, WithoutADefaultDeviceTheOpenEndsTheProcess) {
    setenv("HOME", dir.c_str(), 1); // no .asoundrc of ours
    if (has_default_output())
        GTEST_SKIP() << "this machine has a default sound output; the case needs none";
    ChildResult child = run_in_child([] {
        initialiseAudioSystem();
        AUDIOSTREAM s = {nullptr, 44100, 2, 0, paFloat32, 256};
        openDefaultAudioStream(&s, play_signal, nullptr);
        printf("returned");
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "Application will exit.");
    // ALSA and JACK write their own complaints on the error stream first.
    std::string line = "Error: No default output device.\n";
    ASSERT_GE(child.err.size(), line.size()) << child.err;
    EXPECT_EQ(child.err.substr(child.err.size() - line.size()), line);
    EXPECT_EQ(child.err.find(line), child.err.size() - line.size()) << "printed once";
}

} // namespace
