// Writes a few lines of text in several palette colours, then waits a few seconds.
// Run from the repository root, where the font's data/ folder is:
//     build/examples/text [seconds]
#include "graphics_lib.h"

#include <cstdlib>

int main(int argc, char **argv) {
    int seconds = argc > 1 ? atoi(argv[1]) : 5;

    initwindow(640, 480);
    initfont(); // after initwindow; data/fixed_font.tga from the working directory
    cleardevice();

    setcolor(15);
    outtextxy(20, 20, "graphics_lib text: one fixed 8 x 13 font, any colour number");
    const char *names[] = {"1 blue",  "2 green",      "3 cyan",      "4 red",    "5 magenta",
                           "6 brown", "7 light grey", "8 dark grey", "14 yellow"};
    const unsigned int colours[] = {1, 2, 3, 4, 5, 6, 7, 8, 14};
    for (int i = 0; i < 9; i++) {
        setcolor(colours[i]);
        outtextxy(40, 60 + 20 * i, names[i]);
    }
    setcolor(12);
    outtextxy(40, 260, "Text is drawn as it stands: 100% of it, %d and all.");
    setcolor(11);
    outtextxy(40, 300, "outtextxy(x, y, text) puts the text's top-left corner at (x, y).");

    update_display(); // nothing shows until now
    pausefor(seconds * 1000);
    closegraph();
    return 0;
}
