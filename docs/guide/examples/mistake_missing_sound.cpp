// A mistake: reading a sound file that is not there.
#include "tonex_lib.h"

#include <cstdlib>

int main() {
    SIGNAL sound;
    if (wavread("snie.wav", &sound) != 0) // a misspelt name
        return 1;
    free(sound.data);
    return 0;
}
