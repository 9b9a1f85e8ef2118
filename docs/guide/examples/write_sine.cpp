// Makes one second of a 440 Hz sine wave and writes it to sine.wav.
#include "tonex_lib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main() {
    const int rate = 44100, frames = rate; // one second, one channel
    float *samples = (float *)malloc(frames * sizeof(float));
    for (int i = 0; i < frames; i++) // at half of the loudest a sample can be
        samples[i] = 0.5f * (float)sin(2 * 3.14159265358979 * 440 * i / rate);

    SIGNAL sine;
    sine.name = "sine.wav"; // what displaySndInfo would call it
    Fill_SIGNAL(&sine, frames, rate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1, samples);
    if (wavwrite("sine.wav", &sine) == 0)
        printf("Wrote sine.wav: %d frames at %d frames a second\n", frames, rate);
    free(samples);
    return 0;
}
