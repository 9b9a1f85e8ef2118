// rectangle(left, top, right, bottom, thickness): two corners make a rectangle.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    setcolor(15);
    rectangle(20, 40, 140, 200, 1);
    setcolor(3);
    rectangle(180, 60, 300, 180, 8);
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
