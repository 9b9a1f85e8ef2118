// What the screen shows of the library's window on Windows: the window's
// client area copied through GDI, as a screenshot takes it.
#include "pixels.h"

#include "graphics_lib.h"

#include <allegro5/allegro_windows.h>

#include <windows.h>

Image read_screen() {
    HWND window = DISPLAY ? al_get_win_window_handle(DISPLAY) : nullptr;
    RECT area;
    if (!window || !GetClientRect(window, &area))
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
