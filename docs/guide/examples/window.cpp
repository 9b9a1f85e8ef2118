// The smallest graphics program: open a window, show it, wait, close it.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240); // 320 pixels wide, 240 high
    cleardevice();        // fill the picture with the background colour, black
    update_display();     // show the picture in the window
    pausefor(5000);       // wait five seconds
    closegraph();         // close the window
    return 0;
}
