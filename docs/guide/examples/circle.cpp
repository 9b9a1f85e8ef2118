// circle(x, y, radius, thickness): the same circle, thin to thick.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    setcolor(14);
    circle(60, 120, 45, 1);
    circle(160, 120, 45, 4);
    circle(260, 120, 45, 12); // the thickness grows both ways from the radius
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
