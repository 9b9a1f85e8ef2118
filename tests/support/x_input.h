// Real input for the library's window, sent through the X server with the XTest
// extension as a mouse and a keyboard would send it, and a real close request.
// There is no window manager on the test screen: keys reach the window only
// while the pointer is over it, so type with the pointer inside.
//
// Each returns once the server has acted on it, true when it did: false when
// there is no display or no window to send to, which a test should report.
#pragma once

#include <X11/keysym.h>

bool pointer_to(int x, int y); // pointer to (x, y) of the library's window
bool press_key(unsigned long keysym);
bool release_key(unsigned long keysym);
bool tap_key(unsigned long keysym); // press, then release
bool press_button(int button);      // 1 left, 2 middle, 3 right (X's numbering)
bool release_button(int button);
bool request_close(); // what a window manager sends for the close box

// The same for another program's window, by its X id (the game's, say).
bool pointer_into(unsigned long window, int x, int y);
bool request_close_of(unsigned long window);
