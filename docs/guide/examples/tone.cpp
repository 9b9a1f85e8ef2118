// Plays one second of a 440 Hz tone on the default audio output. PortAudio
// asks the callback for the samples, a buffer at a time, on a thread of its own.
#include "tonex_lib.h"

#include <cmath>

struct Tone {
    double phase;     // where the wave is, in turns
    long frames_left; // until the tone ends
};

static int play(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                PaStreamCallbackFlags, void *user_data) {
    Tone *tone = (Tone *)user_data;
    float *out = (float *)output; // two channels: left, right, left, right, ...
    for (unsigned long i = 0; i < frames; i++) {
        float sample = 0;
        if (tone->frames_left > 0) {
            sample = 0.25f * (float)sin(2 * 3.14159265358979 * tone->phase);
            tone->phase += 440.0 / 44100;
            tone->frames_left--;
        }
        out[2 * i] = out[2 * i + 1] = sample;
    }
    return tone->frames_left > 0 ? paContinue : paComplete;
}

int main() {
    AUDIOSTREAM stream = {nullptr, 44100, 2, 0, paFloat32, 256};
    Tone tone = {0, 44100}; // one second
    initialiseAudioSystem();
    if (checkErr(openDefaultAudioStream(&stream, play, &tone), kAudioSystem, "opening") == 0) {
        startAudioStream(&stream);
        while (Pa_IsStreamActive(stream.stream) == 1) // until paComplete has played
            Pa_Sleep(10);
        stopAudioStream(&stream);
        closeAudioStream(&stream);
    }
    terminateAudioSystem();
    return 0;
}
