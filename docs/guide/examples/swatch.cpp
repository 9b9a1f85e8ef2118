// The sixteen colours, each with its number.
#include "graphics_lib.h"

#include <cstdio>

int main() {
    initwindow(320, 240);
    initfont();
    cleardevice();
    for (unsigned int colour = 0; colour < 16; colour++) {
        int x = 80 * (colour % 4), y = 60 * (colour / 4); // four rows of four
        filled_rectangle(x, y, x + 79, y + 59, colour);
        char number[4];
        snprintf(number, sizeof number, "%u", colour);
        COLOUR c = make_RGB(colour);
        bool dark = 3 * c.r + 6 * c.g + c.b < 1280; // green counts most towards brightness
        setcolor(dark ? 15 : 0);                    // white on dark colours, black on light ones
        outtextxy(x + 32, y + 24, number);
    }
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
