// Writes a bitmap font unlike the installed one: every glyph a filled 3 x 5
// block. A program that loads it measures 3 pixels for a character, so the
// install test can tell this font from the installed one.
// Usage: narrow_font FILE.tga
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

int main(int argc, char **argv) {
    if (argc != 2 || !al_init() || !al_init_image_addon())
        return 2;
    const int glyphs = 95, width = 3, height = 5; // printable ASCII, 32 to 126
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP *sheet = al_create_bitmap(1 + glyphs * (width + 1), height + 2);
    al_set_target_bitmap(sheet);
    // The top-left pixel's colour separates the glyphs.
    al_clear_to_color(al_map_rgb(255, 255, 0));
    for (int i = 0; i < glyphs; i++)
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                al_put_pixel(1 + i * (width + 1) + x, 1 + y, al_map_rgb(255, 255, 255));
    return al_save_bitmap(argv[1], sheet) ? 0 : 1;
}
