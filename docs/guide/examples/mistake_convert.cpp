// A mistake: using the words of the command line without checking that they
// are there. "mistake_convert IN OUT" is meant to copy the sound file IN into
// a FLAC file OUT.
#include "tonex_lib.h"

#include <cstdlib>

int main(int, char **argv) { // the first int, argc, counts the words: check it
    SIGNAL sound;
    if (wavread(argv[1], &sound) != 0) // IN
        return 1;
    sound.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    int err = wavwrite(argv[2], &sound); // OUT
    free(sound.data);
    return err == 0 ? 0 : 1;
}
