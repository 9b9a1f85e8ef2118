// Opening PortAudio on a machine without sound devices: ALSA's and JACK's own
// complaints about the devices they probe are kept off the error stream while
// initialiseAudioSystem runs, and whatever handlers the caller had are theirs
// again afterwards, hearing their libraries as before.
#include "child.h"
#include "temp_dir.h"
#include "tonex_lib.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int alsa_heard, jack_heard;

void count_alsa(const char *, int, const char *, int, const char *, ...) {
    alsa_heard++;
}

void count_jack(const char *) {
    jack_heard++;
}

// Makes each back end complain once, as a later use of it by the caller would.
void provoke_both() {
    snd_pcm_t *pcm = nullptr;
    if (snd_pcm_open(&pcm, "bastiona_no_such_device", SND_PCM_STREAM_PLAYBACK, 0) == 0)
        snd_pcm_close(pcm);
    jack_status_t status;
    jack_client_t *client =
        jack_client_open("bastiona_probe", (jack_options_t)(JackNoStartServer | JackServerName),
                         &status, "bastiona_no_such_server");
    if (client)
        jack_client_close(client);
}

class QuietScan : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        setenv("HOME", dir.c_str(), 1); // no .asoundrc: ALSA finds no card here
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
};

TEST_F(QuietScan, WithTheDefaultHandlersNothingReachesTheErrorStreamUntilItIsDone) {
    ChildResult child = run_in_child([] {
        snd_lib_error_handler_t alsa_before = snd_lib_error;
        PaError result = initialiseAudioSystem();
        printf("initialised: %d\n", result);
        printf("handlers back: %s\n", snd_lib_error == alsa_before ? "yes" : "no");
        fprintf(stderr, "-- scan done --\n");
        provoke_both();
        terminateAudioSystem();
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.out, "initialised: 0\nhandlers back: yes\n");
    EXPECT_EQ(child.err.find("-- scan done --\n"), 0u) << child.err;
    // After the scan both libraries speak again through their default handlers.
    EXPECT_NE(child.err.find("ALSA lib"), std::string::npos) << child.err;
    EXPECT_NE(child.err.find("jack server is not running"), std::string::npos) << child.err;
}

TEST_F(QuietScan, TheCallersOwnHandlersAreSparedTheScanAndPutBack) {
    ChildResult child = run_in_child([] {
        snd_lib_error_set_handler(count_alsa);
        jack_set_error_function(count_jack);
        jack_set_info_function(count_jack);
        PaError result = initialiseAudioSystem();
        printf("initialised: %d, heard during the scan: %d %d\n", result, alsa_heard, jack_heard);
        printf("handlers back: %s\n", snd_lib_error == count_alsa &&
                                              jack_error_callback == count_jack &&
                                              jack_info_callback == count_jack
                                          ? "yes"
                                          : "no");
        provoke_both();
        printf("heard afterwards: %s %s\n", alsa_heard > 0 ? "alsa" : "-",
               jack_heard > 0 ? "jack" : "-");
        terminateAudioSystem();
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.out, "initialised: 0, heard during the scan: 0 0\n"
                         "handlers back: yes\n"
                         "heard afterwards: alsa jack\n");
    EXPECT_EQ(child.err, "");
}

// PortMidi's start opens ALSA's sequencer, which this machine lacks: ALSA's
// complaint would reach the error stream at every midi_start.
TEST_F(QuietScan, StartingPortMidiKeepsAlsaQuietAndPutsTheCallersHandlerBack) {
    const struct {
        const char *what;
        void (*start_and_end)();
    } starts[] = {
        {"midi_start",
         [] {
             midi_start();
             midi_close();
         }},
        {"initialiseMIDISystem",
         [] {
             initialiseMIDISystem();
             terminateMIDISystem();
         }},
    };
    // All children run before any is checked (see run_in_child).
    ChildResult with_default[2], with_own[2];
    for (int i = 0; i < 2; i++) {
        with_default[i] = run_in_child([&] { starts[i].start_and_end(); });
        with_own[i] = run_in_child([&] {
            snd_lib_error_set_handler(count_alsa);
            starts[i].start_and_end();
            printf("\nheard during the start: %d, handler back: %s\n", alsa_heard,
                   snd_lib_error == count_alsa ? "yes" : "no");
            provoke_both();
            printf("heard afterwards: %s\n", alsa_heard > 0 ? "alsa" : "-");
        });
    }
    const std::string tail =
        "\nheard during the start: 0, handler back: yes\nheard afterwards: alsa\n";
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(starts[i].what);
        EXPECT_TRUE(with_default[i].exited);
        EXPECT_EQ(with_default[i].err, "");
        EXPECT_TRUE(with_own[i].exited);
        std::string out = with_own[i].out;
        EXPECT_EQ(out.substr(out.size() > tail.size() ? out.size() - tail.size() : 0), tail);
    }
}

} // namespace
