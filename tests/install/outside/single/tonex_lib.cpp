// A program on tonex_lib alone.
#include <tonex_lib.h>

#include <cstdio>

int main() {
    float samples[2] = {0.5f, 0.25f};
    SIGNAL sig = {};
    Fill_SIGNAL(&sig, 2, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1, samples);
    compare(&sig, &sig);
    // The exit status is checkErr's return value for 0; nothing from compare is read.
    return checkErr(0, kSndFileSystem, "unused");
}
