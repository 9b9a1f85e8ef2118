// A mistake: drawing a picture that could not be loaded, without checking.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    ALLEGRO_BITMAP *tank = load_bitmap("tnak.png"); // a misspelt name: none comes back
    draw_bitmap(tank, 160, 120);                    // check for none before this line
    update_display();
    closegraph();
    return 0;
}
