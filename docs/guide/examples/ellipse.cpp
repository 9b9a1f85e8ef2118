// ellipse(x, y, radius_x, radius_y, thickness): a circle stretched across and up.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    setcolor(13);
    ellipse(160, 120, 140, 50, 2); // wide
    setcolor(10);
    ellipse(160, 120, 40, 100, 2); // tall
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
