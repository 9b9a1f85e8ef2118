// Prints the red, green and blue parts of every colour number.
#include "graphics_lib.h"

#include <cstdio>

int main() {
    printf("colour   red green  blue\n");
    for (unsigned int colour = 0; colour <= 16; colour++) {
        COLOUR c = make_RGB(colour); // needs no window
        printf("%6u %5u %5u %5u\n", colour, c.r, c.g, c.b);
    }
    return 0;
}
