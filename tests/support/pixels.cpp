#include "pixels.h"
#include "x_errors.h"

#include "graphics_lib.h"

#include <X11/Xlib.h>
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <allegro5/allegro_x.h>

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool Image::lit_near(int x, int y, Rgb colour, int reach) const {
    for (int dy = -reach; dy <= reach; dy++)
        for (int dx = -reach; dx <= reach; dx++) {
            int px = x + dx, py = y + dy;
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
    al_lock_bitmap(buffer, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++) {
            unsigned char r, g, b;
            al_unmap_rgb(al_get_pixel(buffer, x, y), &r, &g, &b);
            image.pixels.push_back({r, g, b});
        }
    al_unlock_bitmap(buffer);
    return image;
}

// Channel value of a pixel under an X visual's mask, scaled to 0-255.
static int channel(unsigned long pixel, unsigned long mask) {
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        shift++;
    unsigned long max = mask >> shift;
    return (int)(((pixel & mask) >> shift) * 255 / max);
}

Image read_window(Display *x, unsigned long window) {
    Image image;
    XImage *shot = nullptr;
    XWindowAttributes attributes;
    {
        XErrorTrap trap(x); // an empty image if the window is gone
        if (XGetWindowAttributes(x, window, &attributes))
            shot =
                XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (trap.failed() && shot) {
            XDestroyImage(shot);
            shot = nullptr;
        }
    }
    if (!shot)
        return image;
    image.width = attributes.width;
    image.height = attributes.height;
    for (int py = 0; py < image.height; py++)
        for (int px = 0; px < image.width; px++) {
            unsigned long pixel = XGetPixel(shot, px, py);
            image.pixels.push_back({channel(pixel, shot->red_mask),
                                    channel(pixel, shot->green_mask),
                                    channel(pixel, shot->blue_mask)});
        }
    XDestroyImage(shot);
    return image;
}

Image read_screen() {
    // A flip sends the frame down Allegro's own X connection without waiting for
    // it; wait until the server has taken all of it, or we might read half a frame.
    XSync(glXGetCurrentDisplay(), False);
    Display *x = XOpenDisplay(nullptr);
    if (!x)
        return Image();
    Image image = read_window(x, al_get_x_window_id(DISPLAY));
    XCloseDisplay(x);
    return image;
}
