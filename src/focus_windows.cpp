// Keeping the keyboard focus in the console on Windows: once the game's window
// is open, the console's window is brought to the foreground again. Windows
// grants that to the process that owns the foreground window, which the game
// does right after opening its own; where it is refused, the window keeps the
// focus and its keys still reach the game (key_stream.h). A console that shows
// no window of its own (a terminal's, under Wine) is left alone: the
// foreground would go to a window nobody can see or type into.
#include "focus.h"

#include <windows.h>

void focus_note_terminal() {}

void focus_keep_in_terminal(ALLEGRO_DISPLAY *window) {
    HWND console = GetConsoleWindow();
    if (window && console && IsWindowVisible(console))
        SetForegroundWindow(console);
}
