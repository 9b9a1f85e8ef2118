// A sky of stars at random places, in random sizes and colours.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    for (int star = 0; star < 150; star++) {
        int x = rand_number(0, 319), y = rand_number(0, 239);
        filled_circle(x, y, rand_number(1, 3), rand_number(9, 15));
    }
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
