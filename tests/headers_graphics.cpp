// graphics_lib.h compiles on its own, as the first and only include.
#include "graphics_lib.h"

COLOUR header_only_colour() {
    return make_RGB(6);
}
