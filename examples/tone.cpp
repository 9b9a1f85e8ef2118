// Plays a sine wave on the default audio output device.
//     ./build/examples/tone [seconds [frequency]]      (default: 2 seconds of 440 Hz)
// The samples are made by a callback that PortAudio calls on its own thread.
#include "tonex_lib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// M_PI is POSIX, not standard C++: MinGW leaves it out.
static const double TWO_PI = 6.283185307179586;

struct Sine {
    double phase;     // where the wave is, in turns
    double step;      // turns per frame
    long frames_left; // until the tone ends
};

static int play_sine(const void *, void *output, unsigned long frames,
                     const PaStreamCallbackTimeInfo *, PaStreamCallbackFlags, void *user) {
    Sine *sine = (Sine *)user;
    float *out = (float *)output;
    for (unsigned long i = 0; i < frames; i++) {
        float sample = 0;
        if (sine->frames_left > 0) {
            sample = 0.25f * (float)sin(TWO_PI * sine->phase);
            sine->phase = fmod(sine->phase + sine->step, 1.0);
            sine->frames_left--;
        }
        out[2 * i] = out[2 * i + 1] = sample; // both channels
    }
    return sine->frames_left > 0 ? paContinue : paComplete;
}

int main(int argc, char **argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 2;
    double frequency = argc > 2 ? atof(argv[2]) : 440;
    AUDIOSTREAM stream = {nullptr, 44100, 2, 0, paFloat32, 256};
    Sine sine = {0, frequency / stream.sampleRate, (long)(seconds * stream.sampleRate)};

    PaError err = initialiseAudioSystem();
    if (checkErr(err, kAudioSystem, "initialising"))
        return 1;
    err = openDefaultAudioStream(&stream, play_sine, &sine); // exits if there is no device
    if (!checkErr(err, kAudioSystem, "opening the stream")) {
        checkErr(startAudioStream(&stream), kAudioSystem, "starting");
        while (Pa_IsStreamActive(stream.stream) == 1)
            Pa_Sleep(20);
        checkErr(stopAudioStream(&stream), kAudioSystem, "stopping");
        checkErr(closeAudioStream(&stream), kAudioSystem, "closing");
    }
    terminateAudioSystem();
    return err == paNoError ? 0 : 1;
}
