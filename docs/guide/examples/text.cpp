// Text in the 8 x 13 font: initfont once, then outtextxy wherever text goes.
// Run it where the font's data/ folder is.
#include "graphics_lib.h"

#include <cstdio>

int main() {
    initwindow(320, 240);
    initfont();
    cleardevice();
    setcolor(15);
    outtextxy(10, 10, "Hello, world!"); // its top-left corner at (10, 10)
    setcolor(14);
    outtextxy(10, 40, "Each letter is 8 x 13 pixels.");

    int score = 1250;
    char line[40];
    snprintf(line, sizeof line, "Score: %d", score); // numbers go into the text first
    setcolor(10);
    outtextxy(10, 80, line);

    for (int i = 0; i < 8; i++) { // each line a letter further right and down
        setcolor(1 + i);
        outtextxy(10 + 8 * i, 120 + 13 * i, "graphics_lib");
    }
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
