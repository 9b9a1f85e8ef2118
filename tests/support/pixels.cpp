/*
 * Searches images for exact colours, and copies the window's back buffer into an image row by row
 * from the top.
 */
#include "pixels.h"

#include "graphics_lib.h"

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool Image::lit_near(int x, int y, Rgb colour, int reach) const {
    for (int dy = -reach; dy <= reach; dy++)
        for (int dx = -reach; dx <= reach; dx++) {
            int px = x + dx, py = y + dy;
            // Positions beyond the edge are skipped, so a point on the border can be tested. With
            // reach 1 this covers up to 9 pixels.
            if (px >= 0 && py >= 0 && px < width && py < height && at(px, py) == colour)
                return true;
        }
    return false;
}

int Image::count(Rgb colour) const {
    int n = 0;
    for (const Rgb &p : pixels)
        n += p == colour;
    return n;
}

Image read_back_buffer() {
    ALLEGRO_BITMAP *buffer = al_get_backbuffer(DISPLAY);
    Image image;
    image.width = al_get_bitmap_width(buffer);
    image.height = al_get_bitmap_height(buffer);
    // One lock around the whole loop spares al_get_pixel a costly access to the buffer for each
    // pixel.
    al_lock_bitmap(buffer, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(buffer, x, y), &r, &g, &b);
            // The order must match Image::at: at width 4, pixel (1, 2) is element 9.
            image.pixels.push_back({r, g, b});
        }
    al_unlock_bitmap(buffer);
    return image;
}
