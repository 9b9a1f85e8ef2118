// filled_ellipse(x, y, radius_x, radius_y, colour): a cloud and its shadow.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    setbkcolor(1);
    cleardevice();
    filled_ellipse(160, 200, 120, 20, 8); // the shadow, flat and wide
    filled_ellipse(120, 100, 70, 40, 15);
    filled_ellipse(200, 90, 80, 50, 15);
    filled_ellipse(160, 120, 90, 30, 15);
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
