// A program of someone else's, built against an installed copy of the libraries.
#include <graphics_lib.h>
#include <tonex_lib.h>

#include <cstdio>

int main() {
    COLOUR brown = make_RGB(6);
    program_change(1, 1); // before any midi_start: says so once, sends nothing
    printf("outside program: brown is %u %u %u\n", brown.r, brown.g, brown.b);
    return brown.r == 139 && brown.g == 69 && brown.b == 19 ? 0 : 1;
}
