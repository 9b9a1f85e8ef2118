// moveto and lineto: a house drawn without lifting the pen.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    cleardevice();
    setcolor(15);
    moveto(100, 200);    // put the pen down here; nothing is drawn
    lineto(100, 110, 3); // each lineto draws from the pen to the point
    lineto(160, 50, 3);  // and leaves the pen there
    lineto(220, 110, 3);
    lineto(220, 200, 3);
    lineto(100, 200, 3);
    setcolor(14);
    rectangle(140, 150, 180, 200, 2); // every shape moves the pen too:
    lineto(240, 230, 1);              // from its bottom-right corner
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
