#include "x_input.h"
#include "x_errors.h"

#include "graphics_lib.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <allegro5/allegro_x.h>

// One connection of our own for the whole program; null without a display.
static Display *connection() {
    static Display *x = XOpenDisplay(nullptr);
    return x;
}

static Window library_window() {
    return DISPLAY ? al_get_x_window_id(DISPLAY) : 0;
}

// Sends what send() queues and waits until the server has acted on it, so the
// input is on its way to the window before the caller looks for it. False if
// the server refused it (the window is gone) or there is nothing to send to.
template <typename Requests> static bool deliver(Requests send) {
    Display *d = connection();
    if (!d)
        return false;
    XErrorTrap trap(d);
    bool sent = send(d);
    return sent && !trap.failed();
}

bool pointer_into(unsigned long window, int x, int y) {
    return window && deliver([=](Display *d) {
               int root_x, root_y;
               Window child;
               return XTranslateCoordinates(d, window, DefaultRootWindow(d), x, y, &root_x, &root_y,
                                            &child) &&
                      XTestFakeMotionEvent(d, DefaultScreen(d), root_x, root_y, CurrentTime);
           });
}

bool pointer_to(int x, int y) {
    return pointer_into(library_window(), x, y);
}

static bool key(unsigned long keysym, bool down) {
    return deliver([=](Display *d) {
        return XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down, CurrentTime) != 0;
    });
}

bool press_key(unsigned long keysym) {
    return key(keysym, true);
}

bool release_key(unsigned long keysym) {
    return key(keysym, false);
}

bool tap_key(unsigned long keysym) {
    return press_key(keysym) && release_key(keysym);
}

static bool button(int number, bool down) {
    return deliver(
        [=](Display *d) { return XTestFakeButtonEvent(d, number, down, CurrentTime) != 0; });
}

bool press_button(int number) {
    return button(number, true);
}

bool release_button(int number) {
    return button(number, false);
}

bool request_close_of(unsigned long window) {
    return window && deliver([=](Display *d) {
               XEvent message = {};
               message.xclient.type = ClientMessage;
               message.xclient.window = window;
               message.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
               message.xclient.format = 32;
               message.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
               message.xclient.data.l[1] = CurrentTime;
               return XSendEvent(d, window, False, NoEventMask, &message) != 0;
           });
}

bool request_close() {
    return request_close_of(library_window());
}
