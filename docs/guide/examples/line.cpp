// line(x1, y1, x2, y2, thickness): a fan of lines from one corner.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    for (int i = 0; i < 8; i++) {
        setcolor(9 + i % 7);
        line(10, 230, 310, 10 + 30 * i, 1 + i); // thicker each time
    }
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
