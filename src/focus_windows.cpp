// Keeping the keyboard focus in the console on Windows, and the game's window
// out of the console's way. Once the window is open:
//  - a console that shows a window of its own (one opened by a double-click)
//    gets the game's window beside it, where the screen has room, so that the
//    window hides none of the lines the player reads and types;
//  - that console's window is brought to the foreground again. Windows grants
//    that to the process that owns the foreground window, which the game does
//    right after opening its own; where it is refused, the window keeps the
//    focus and its keys still reach the game (key_stream.h).
// Under Wine the foreground stays with the window: Wine would hand it to the
// console without telling the X window manager, which keeps the game's window
// focused, and the keys typed then would reach neither window. A console that
// shows no window of its own (a terminal's, under Wine) is left alone: the
// foreground would go to a window nobody can see or type into.
#include "focus.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_windows.h>
#include <windows.h>

static bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

static bool inside(const RECT &r, const RECT &area) {
    return r.left >= area.left && r.top >= area.top && r.right <= area.right &&
           r.bottom <= area.bottom;
}

// A rectangle of the window's size with its top left corner at (x, y).
static RECT placed(const RECT &window, LONG x, LONG y) {
    return RECT{x, y, x + window.right - window.left, y + window.bottom - window.top};
}

// The window moved to the first place beside the console, in the work area of
// the console's screen, that holds it whole: right of the console, left of
// it, below it, above it, aligned with its top or left edge. Where none does,
// the window stays where it was put.
static void place_beside(HWND window, HWND console) {
    RECT c, w;
    MONITORINFO screen = {};
    screen.cbSize = sizeof screen;
    if (!GetWindowRect(console, &c) || !GetWindowRect(window, &w) ||
        !GetMonitorInfoW(MonitorFromWindow(console, MONITOR_DEFAULTTONEAREST), &screen))
        return;
    const RECT &area = screen.rcWork;
    LONG width = w.right - w.left, height = w.bottom - w.top;
    LONG top = c.top < area.top ? area.top : c.top;
    LONG left = c.left < area.left ? area.left : c.left;
    const RECT places[] = {placed(w, c.right, top), placed(w, c.left - width, top),
                           placed(w, left, c.bottom), placed(w, left, c.top - height)};
    for (const RECT &place : places)
        if (inside(place, area)) {
            SetWindowPos(window, nullptr, place.left, place.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            return;
        }
}

void focus_note_terminal() {}

void focus_keep_in_terminal(ALLEGRO_DISPLAY *window) {
    HWND console = GetConsoleWindow();
    if (!window || !console || !IsWindowVisible(console))
        return;
    place_beside(al_get_win_window_handle(window), console);
    if (!under_wine())
        SetForegroundWindow(console);
}
