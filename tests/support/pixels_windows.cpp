// What the screen shows of the library's window on Windows: the window's
// client area copied through GDI, as a screenshot takes it.
#include "pixels.h"

#include "graphics_lib.h"

#include <allegro5/allegro_windows.h>

#include <windows.h>

static Image copy_client_area(HWND window) {
    RECT area;
    if (!GetClientRect(window, &area))
        return Image();
    Image image;
    image.width = area.right;
    image.height = area.bottom;
    HDC screen = GetDC(window);
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP shot = CreateCompatibleBitmap(screen, image.width, image.height);
    HGDIOBJ before = SelectObject(copy, shot);
    BitBlt(copy, 0, 0, image.width, image.height, screen, 0, 0, SRCCOPY);
    SelectObject(copy, before);
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = image.width;
    format.bmiHeader.biHeight = -image.height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> bgrx((size_t)image.width * image.height * 4);
    GetDIBits(copy, shot, 0, image.height, bgrx.data(), &format, DIB_RGB_COLORS);
    DeleteObject(shot);
    DeleteDC(copy);
    ReleaseDC(window, screen);
    for (size_t i = 0; i < bgrx.size(); i += 4)
        image.pixels.push_back({bgrx[i + 2], bgrx[i + 1], bgrx[i]});
    return image;
}

static bool same_picture(const Image &a, const Image &b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// A flip is shown a moment after it returns (under Wine the frame goes through
// a rendering thread and the X server), so the screen is taken once it has
// stayed the same over three copies 25 ms apart, within a second: a copy taken
// at once can still show the frame before.
Image read_screen() {
    HWND window = DISPLAY ? al_get_win_window_handle(DISPLAY) : nullptr;
    if (!window)
        return Image();
    GdiFlush();
    Image last = copy_client_area(window);
    int unchanged = 0;
    for (int waited = 0; unchanged < 2 && waited < 1000; waited += 25) {
        Sleep(25);
        Image now = copy_client_area(window);
        unchanged = same_picture(now, last) ? unchanged + 1 : 0;
        last = now;
    }
    return last;
}
