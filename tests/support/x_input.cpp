#include "x_input.h"

#include "graphics_lib.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <allegro5/allegro_x.h>

// One connection of our own for the whole test program.
static Display *connection() {
    static Display *x = XOpenDisplay(nullptr);
    return x;
}

// Waits until the server has acted on what we sent, so the input is on its way
// to the window before the caller looks for it.
static void deliver() {
    XSync(connection(), False);
}

static Window library_window() {
    return al_get_x_window_id(DISPLAY);
}

void pointer_to(int x, int y) {
    Display *d = connection();
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(d, library_window(), DefaultRootWindow(d), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
    deliver();
}

static void key(unsigned long keysym, bool down) {
    Display *d = connection();
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down, CurrentTime);
    deliver();
}

void press_key(unsigned long keysym) {
    key(keysym, true);
}

void release_key(unsigned long keysym) {
    key(keysym, false);
}

void tap_key(unsigned long keysym) {
    press_key(keysym);
    release_key(keysym);
}

void press_button(int button) {
    XTestFakeButtonEvent(connection(), button, True, CurrentTime);
    deliver();
}

void release_button(int button) {
    XTestFakeButtonEvent(connection(), button, False, CurrentTime);
    deliver();
}

void request_close() {
    Display *d = connection();
    XEvent message = {};
    message.xclient.type = ClientMessage;
    message.xclient.window = library_window();
    message.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    message.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, library_window(), False, NoEventMask, &message);
    deliver();
}
