// A first program: a window with a yellow circle and a greeting.
// Run it where the font's data/ folder is (see Getting started).
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);          // a window 320 pixels wide and 240 high
    initfont();                    // the font of outtextxy
    cleardevice();                 // fill the picture with the background colour, black
    setcolor(14);                  // yellow, for the outlines and text that follow
    circle(160, 110, 60, 3);       // centre (160, 110), radius 60, 3 pixels thick
    setcolor(15);                  // white
    outtextxy(136, 200, "Hello!"); // its top-left corner at (136, 200)
    update_display();              // show what was drawn
    pausefor(5000);                // five seconds to look at it
    closegraph();                  // close the window
    return 0;
}
