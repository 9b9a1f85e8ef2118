// X requests whose errors are caught instead of ending the process. A window
// can vanish between two requests about it (another program closes it, or
// the library's own window is gone after a failure), and Xlib's default
// answer to the BadWindow that follows is to end the whole test program.
#pragma once

#include <X11/Xlib.h>

// While one lives, X errors are recorded instead of handled by Xlib's default.
class XErrorTrap {
  public:
    explicit XErrorTrap(Display *display) : display_(display) {
        XSync(display_, False); // earlier requests' errors are not ours
        caught = 0;
        previous_ = XSetErrorHandler(record);
    }
    ~XErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;

    // True when a request sent since the trap was set has failed.
    bool failed() {
        XSync(display_, False);
        return caught != 0;
    }

  private:
    static int record(Display *, XErrorEvent *error) {
        caught = error->error_code;
        return 0;
    }
    static inline int caught = 0;
    Display *display_;
    XErrorHandler previous_;
};
