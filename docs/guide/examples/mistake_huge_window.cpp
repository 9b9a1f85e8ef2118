// A mistake: a window larger than the display can draw.
#include "graphics_lib.h"

int main() {
    initwindow(100000, 100000);
    closegraph();
    return 0;
}
