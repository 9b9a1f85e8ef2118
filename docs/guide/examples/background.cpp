// setbkcolor chooses the colour that cleardevice fills the picture with.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    setbkcolor(9); // light blue: nothing changes yet
    cleardevice(); // now the whole picture is light blue
    filled_circle(160, 120, 60, 14);
    setbkcolor(4); // red, for the next cleardevice; the picture stays as it is
    update_display();
    pausefor(5000);
    closegraph();
    return 0;
}
