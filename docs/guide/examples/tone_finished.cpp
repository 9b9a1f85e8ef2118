// Three short beeps, one after another. Each stream tells the program when it
// has finished, through a second callback, instead of being asked.
#include "tonex_lib.h"

#include <atomic>
#include <cmath>

struct Beep {
    double phase;
    long frames_left;
    std::atomic<bool> finished;
};

static int play(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *,
                PaStreamCallbackFlags, void *user_data) {
    Beep *beep = (Beep *)user_data;
    float *out = (float *)output; // one channel
    for (unsigned long i = 0; i < frames; i++) {
        float sample = 0;
        if (beep->frames_left > 0) {
            sample = 0.25f * (float)sin(2 * 3.14159265358979 * beep->phase);
            beep->phase += 880.0 / 44100;
            beep->frames_left--;
        }
        out[i] = sample;
    }
    return beep->frames_left > 0 ? paContinue : paComplete;
}

static void finished(void *user_data) { // on PortAudio's thread, once the stream has ended
    ((Beep *)user_data)->finished = true;
}

int main() {
    initialiseAudioSystem();
    for (int i = 0; i < 3; i++) {
        AUDIOSTREAM stream = {nullptr, 44100, 1, 0, paFloat32, 256};
        Beep beep = {0, 44100 / 10, {false}}; // a tenth of a second
        if (checkErr(openDefaultAudioStream(&stream, play, &beep), kAudioSystem, "opening") != 0)
            break;
        setAudioStreamFinishedCallback(&stream, finished);
        startAudioStream(&stream);
        while (!beep.finished)
            Pa_Sleep(10);
        stopAudioStream(&stream);
        closeAudioStream(&stream);
        Pa_Sleep(100); // a short silence between beeps
    }
    terminateAudioSystem();
    return 0;
}
