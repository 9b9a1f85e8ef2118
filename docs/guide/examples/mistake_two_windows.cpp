// A mistake: a second window while the first is still open.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    initwindow(640, 480); // closegraph() belongs before this line
    closegraph();
    return 0;
}
