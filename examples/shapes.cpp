// Opens a window and draws every shape of the library, then waits a few seconds.
//     ./build/examples/shapes [seconds]
#include "graphics_lib.h"

#include <cstdlib>

static void draw_outlines() {
    setcolor(14);
    circle(80, 80, 50, 2);
    rectangle(150, 30, 270, 130, 3);
    ellipse(360, 80, 70, 40, 2);
    setcolor(3);
    arc(520, 80, 50, 0, 270, 4);
    setcolor(15);
    line(20, 170, 620, 170, 1);
    // lineto continues from where the last shape left the current position.
    moveto(40, 300);
    lineto(120, 220, 2);
    lineto(200, 300, 2);
    lineto(40, 300, 2);
}

static void draw_filled() {
    filled_circle(300, 260, 45, 4);
    filled_rectangle(380, 210, 500, 310, 2);
    filled_triangle(540, 310, 620, 310, 580, 210, 5);
    filled_ellipse(320, 400, 120, 50, 6);
    for (unsigned int colour = 0; colour < 16; colour++)
        filled_rectangle(20 + 35 * colour, 460, 50 + 35 * colour, 475, colour);
}

int main(int argc, char **argv) {
    int seconds = argc > 1 ? atoi(argv[1]) : 5;

    initwindow(640, 480);
    setbkcolor(8);
    cleardevice();
    draw_outlines();
    draw_filled();
    update_display();
    pausefor(seconds * 1000);
    closegraph();
    return 0;
}
