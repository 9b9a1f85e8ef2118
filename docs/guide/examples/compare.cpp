// Makes a quieter copy of sine.wav and measures how far it is from the original.
#include "tonex_lib.h"

#include <cstdlib>

int main() {
    SIGNAL original, quieter;
    if (wavread("sine.wav", &original) != 0)
        return 1;
    quieter = original;
    int values = (int)(original.frames * original.channels);
    quieter.data = (float *)malloc(values * sizeof(float));
    for (int i = 0; i < values; i++)
        quieter.data[i] = original.data[i] * 0.9f;

    // One line: the largest and smallest difference, their mean and root mean square.
    compare(&original, &quieter);
    free(original.data);
    free(quieter.data);
    return 0;
}
