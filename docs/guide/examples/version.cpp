// Prints the version of the libraries whose headers the program was built with.
#include "graphics_lib.h"
#include "tonex_lib.h"

#include <cstdio>

int main() {
    printf("graphics_lib %d.%d.%d\n", GRAPHICS_LIB_VERSION_MAJOR, GRAPHICS_LIB_VERSION_MINOR,
           GRAPHICS_LIB_VERSION_PATCH);
    printf("tonex_lib %d.%d.%d\n", TONEX_LIB_VERSION_MAJOR, TONEX_LIB_VERSION_MINOR,
           TONEX_LIB_VERSION_PATCH);
    return 0;
}
