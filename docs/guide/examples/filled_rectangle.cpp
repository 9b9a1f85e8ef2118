// filled_rectangle(left, top, right, bottom, colour): a row of bars.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    int heights[] = {60, 120, 90, 180, 150};
    for (int i = 0; i < 5; i++) {
        int left = 30 + 55 * i;
        filled_rectangle(left, 220 - heights[i], left + 40, 220, 1 + i);
    }
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
