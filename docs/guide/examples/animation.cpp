// A ball rolls across the window: each frame is drawn whole, shown, then
// held for 20 milliseconds, fifty frames a second.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    for (int x = 20; x <= 300; x += 4) {
        cleardevice();
        filled_rectangle(0, 200, 319, 239, 2); // the grass
        filled_circle(x, 180, 20, 4);
        update_display();
        pausefor(20);
    }
    closegraph();
    return 0;
}
