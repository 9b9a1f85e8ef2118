// A mistake: using the words of the command line without checking that they
// are there. "mistake_show PICTURE CAPTION" is meant to show a picture with a
// caption under it.
#include "graphics_lib.h"

#include <cstdio>

int main(int, char **argv) { // the first int, argc, counts the words: check it
    initwindow(320, 240);
    initfont();
    ALLEGRO_BITMAP *picture = load_bitmap(argv[1]); // PICTURE
    if (!picture) {
        printf("Cannot read %s\n", argv[1]);
        closegraph();
        return 1;
    }
    cleardevice();
    draw_bitmap(picture, 160, 100);
    outtextxy(10, 200, argv[2]); // CAPTION
    update_display();
    pausefor(5000);
    destroy_bitmap(picture);
    closegraph();
    return 0;
}
