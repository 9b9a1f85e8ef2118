// The X server's copy of a window, for pixels.h on X11.
#include "pixels.h"
#include "x_errors.h"

#include "graphics_lib.h"

#include <X11/Xlib.h>
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <allegro5/allegro_x.h>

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
