// filled_triangle(x1, y1, x2, y2, x3, y3, colour): three corners, any order.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    setbkcolor(9);
    cleardevice();
    filled_triangle(0, 220, 120, 60, 240, 220, 8); // a mountain
    filled_triangle(120, 220, 220, 100, 320, 220, 7);
    filled_triangle(120, 60, 100, 87, 140, 87, 15); // its snowy top
    filled_rectangle(0, 220, 319, 239, 2);
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
