// A picture from a file, drawn as it is and with its magenta background
// keyed out. Run it where data/sprite.tga is (the repository's root).
#include "graphics_lib.h"

#include <cstdio>

int main() {
    ALLEGRO_BITMAP *plain = init_bitmap(); // none, until a picture is loaded
    ALLEGRO_BITMAP *keyed = init_bitmap();

    initwindow(320, 240); // pictures can be loaded once a window is open
    plain = load_bitmap("data/sprite.tga");
    keyed = load_bitmap("data/sprite.tga");
    if (!plain || !keyed) { // none: the file could not be read
        printf("Cannot read data/sprite.tga\n");
        closegraph();
        return 1;
    }
    make_image_background_transparent(keyed, 255, 0, 255); // magenta becomes see-through

    setbkcolor(10);
    cleardevice();
    filled_rectangle(0, 150, 319, 239, 2);
    draw_bitmap(plain, 80, 150); // centred on (80, 150)
    draw_bitmap(keyed, 240, 150);
    update_display();
    pausefor(5000);

    destroy_bitmap(plain);
    destroy_bitmap(keyed);
    closegraph();
    return 0;
}
