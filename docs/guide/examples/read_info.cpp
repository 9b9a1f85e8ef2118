// Reads a sound file whole and describes it; sine.wav unless another is named.
#include "tonex_lib.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const char *file = argc > 1 ? argv[1] : "sine.wav";
    SIGNAL sound;
    if (wavread(file, &sound) != 0) // it has said why
        return 1;
    displaySndInfo(&sound);
    printf("The first samples: %.3f %.3f %.3f\n", sound.data[0], sound.data[1], sound.data[2]);
    free(sound.data); // the samples are the program's to free
    return 0;
}
