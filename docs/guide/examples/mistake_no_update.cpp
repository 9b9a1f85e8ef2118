// A mistake: drawing, but never showing what was drawn.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    filled_circle(160, 120, 50, 14);
    pausefor(5000); // update_display() belongs before this line
    closegraph();
    return 0;
}
