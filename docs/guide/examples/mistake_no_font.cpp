// A mistake: text before the font is loaded.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    outtextxy(10, 10, "Hello"); // initfont() belongs before this line
    update_display();
    closegraph();
    return 0;
}
