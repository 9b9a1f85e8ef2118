// A mistake: drawing before the window is open.
#include "graphics_lib.h"

int main() {
    circle(160, 120, 50, 2); // no initwindow yet
    initwindow(320, 240);
    update_display();
    closegraph();
    return 0;
}
