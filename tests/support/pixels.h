// Reading back what the graphics library drew: from the window's back buffer,
// and from the X server's copy of the window, which is what is on the screen.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const {
        return r == o.r && g == o.g && b == o.b;
    }
    bool operator!=(const Rgb &o) const {
        return !(*this == o);
    }
};
std::ostream &operator<<(std::ostream &os, const Rgb &c);

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;

    // (-1, -1, -1) outside the image, which is empty when it could not be read.
    Rgb at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return {-1, -1, -1};
        return pixels[y * width + x];
    }
    // True when the pixel, or one next to it, has the colour: anti-aliasing free
    // shapes still land half a pixel either way of an edge.
    bool lit_near(int x, int y, Rgb colour, int reach = 1) const;
    // How many pixels have the colour.
    int count(Rgb colour) const;
};

Image read_back_buffer(); // the back buffer of the library's window
Image read_screen();      // the window as the X server shows it; empty if it is gone
// Any window as the X server shows it, on the connection x; empty if it is
// gone. Xlib's types are named here without Xlib's header, whose macros (None,
// Bool) would clash with the test framework's names.
typedef struct _XDisplay Display;
Image read_window(Display *x, unsigned long window);
