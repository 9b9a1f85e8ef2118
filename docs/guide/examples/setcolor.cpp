// Outlines take the current colour; filled shapes take a colour of their own.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    setcolor(4); // red, for every outline until the next setcolor
    circle(60, 80, 40, 3);
    rectangle(120, 40, 200, 120, 3);
    filled_circle(260, 80, 40, 2); // green, and the current colour stays red
    line(20, 160, 300, 160, 3);    // red
    setcolor(11);                  // light cyan from here on
    line(20, 200, 300, 200, 3);
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
