// An outside program that opens a window and draws a line of text with the
// installed graphics_lib. It tells the width of the font it found, so that the
// install test can see which font file was loaded, and ends with 0 only when
// the text left ink in the window.
#include <graphics_lib.h>

#include <cstdio>

static int lit_pixels() {
    ALLEGRO_BITMAP *back = al_get_backbuffer(DISPLAY);
    int lit = 0;
    al_lock_bitmap(back, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < al_get_bitmap_height(back); y++)
        for (int x = 0; x < al_get_bitmap_width(back); x++) {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(back, x, y), &r, &g, &b);
            lit += r || g || b;
        }
    al_unlock_bitmap(back);
    return lit;
}

int main() {
    initwindow(160, 40);
    initfont();
    cleardevice();
    setcolor(14);
    outtextxy(4, 4, "Hello");
    int lit = lit_pixels();
    update_display();
    printf("glyph width %d, %s\n", al_get_text_width(GLOBAL_FONT, "W"),
           lit > 0 ? "text drawn" : "nothing drawn");
    closegraph();
    return lit > 0 ? 0 : 2;
}
