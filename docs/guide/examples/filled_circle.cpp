// filled_circle(x, y, radius, colour): a target of rings, drawn largest first.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    filled_circle(160, 120, 100, 15);
    filled_circle(160, 120, 75, 4);
    filled_circle(160, 120, 50, 15);
    filled_circle(160, 120, 25, 4);
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
