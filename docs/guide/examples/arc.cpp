// arc(x, y, radius, start, length, thickness): part of a circle. Angles are in
// degrees: 0 points right and the arc turns clockwise, through 90 at the bottom.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    setcolor(8);
    circle(80, 120, 60, 1); // the whole circle, dimly, for comparison
    circle(240, 120, 60, 1);
    setcolor(14);
    arc(80, 120, 60, 0, 90, 4);     // from 0 (right) a quarter turn to 90 (bottom)
    arc(240, 120, 60, 180, 270, 4); // from 180 (left) three quarters round
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
