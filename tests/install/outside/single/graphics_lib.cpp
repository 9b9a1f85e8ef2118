// A program on graphics_lib alone.
#include <graphics_lib.h>

#include <cstdio>

int main() {
    COLOUR yellow = make_RGB(14);
    printf("yellow is %u %u %u\n", yellow.r, yellow.g, yellow.b);
    return yellow.r == 255 && yellow.g == 255 && yellow.b == 0 ? 0 : 1;
}
