// Real input for the library's window, sent through the X server with the XTest
// extension as a mouse and a keyboard would send it, and a real close request.
// There is no window manager on the test screen: keys reach the window only
// while the pointer is over it, so type with the pointer inside.
#pragma once

#include <X11/keysym.h>

void pointer_to(int x, int y); // pointer to (x, y) of the library's window
void press_key(unsigned long keysym);
void release_key(unsigned long keysym);
void tap_key(unsigned long keysym); // press, then release
void press_button(int button);      // 1 left, 2 middle, 3 right (X's numbering)
void release_button(int button);
void request_close(); // what a window manager sends for the close box
