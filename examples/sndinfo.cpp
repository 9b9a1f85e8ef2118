// Reads a sound file whole and prints its description.
//     ./build/examples/sndinfo FILE
#include "tonex_lib.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    SIGNAL sig;
    if (wavread(argv[1], &sig) != 0)
        return 1;
    displaySndInfo(&sig);
    free(sig.data);
    return 0;
}
