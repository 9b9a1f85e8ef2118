// Prints the error statistics of a processed sound file against its original:
// the largest, smallest and mean difference and their root mean square.
//     ./build/examples/sndcompare ORIGINAL PROCESSED
#include "tonex_lib.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s ORIGINAL PROCESSED\n", argv[0]);
        return 2;
    }
    SIGNAL original, processed;
    if (wavread(argv[1], &original) != 0)
        return 1;
    if (wavread(argv[2], &processed) != 0) {
        free(original.data);
        return 1;
    }
    // compare reads as many samples from the processed signal as the original
    // has frames, so the processed one must hold at least that many.
    int status = 0;
    if (processed.frames * processed.channels < original.frames) {
        fprintf(stderr, "%s is shorter than %s\n", argv[2], argv[1]);
        status = 1;
    } else {
        compare(&original, &processed);
    }
    free(original.data);
    free(processed.data);
    return status;
}
