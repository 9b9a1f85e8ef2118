// Keeping the keyboard focus in the terminal: the game's window is made one
// that never takes the focus (ICCCM), and the window manager is asked to make
// the window that was active when the game began, the terminal the player typed
// into, the active window again (EWMH).
#include "focus.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <poll.h>
#include <unistd.h>
#include <vector>

// All that the module keeps between calls. Xlib's error handler is the
// process's, so note_error may run on Allegro's event thread, for an error on
// Allegro's connection, and read the fields marked "error handler": own is set
// before note_error goes in and cleared only after it is out, and
// previous_handler is stored as it goes in and kept after (an error in that
// instant meets the handler the call before stored).
struct FocusState {
    // The terminal's top-level window from focus_note_terminal until the window
    // is open, or None.
    Window noted_terminal = None;
    Display *own = nullptr; // error handler: our connection, open until focus_keep_in_terminal ends
    XErrorHandler previous_handler = nullptr; // error handler: for errors not on ours
    bool request_failed = false; // a request on our connection failed (set on our thread)
};
static FocusState FOCUS;

// ---- A connection of our own, from noting the terminal to keeping the focus ------

// A window that is gone makes a request on our connection fail; that means
// "not found" and must not end the game. Errors on
// other connections go on to the handler that was there before.
static int note_error(Display *x, XErrorEvent *error) {
    if (x == FOCUS.own) {
        FOCUS.request_failed = true;
        return 0;
    }
    return FOCUS.previous_handler ? FOCUS.previous_handler(x, error) : 0;
}

static bool connect() {
    XInitThreads(); // Allegro's own thread uses Xlib too; a no-op once done
    if (!FOCUS.own)
        FOCUS.own = XOpenDisplay(nullptr);
    return FOCUS.own != nullptr;
}

static void disconnect() {
    XCloseDisplay(FOCUS.own);
    FOCUS.own = nullptr;
}

// Around each call's requests: their errors are noted, not fatal.
static void begin_requests() {
    FOCUS.previous_handler = XSetErrorHandler(note_error);
}

static void end_requests() {
    XSync(FOCUS.own, False); // every request done, and its errors seen, before the handler goes
    XSetErrorHandler(FOCUS.previous_handler);
}

// ---- Properties -------------------------------------------------------------------

// Up to `most` 32-bit values of a property of the given type; an empty list when
// the property or the window is missing.
static std::vector<unsigned long> property_values(Window w, const char *name, Atom type,
                                                  long most) {
    std::vector<unsigned long> values;
    Atom found_type;
    int format;
    unsigned long count, left;
    unsigned char *data = nullptr;
    FOCUS.request_failed = false;
    int result = XGetWindowProperty(FOCUS.own, w, XInternAtom(FOCUS.own, name, False), 0, most,
                                    False, type, &found_type, &format, &count, &left, &data);
    if (result == Success && !FOCUS.request_failed && found_type == type && format == 32)
        values.assign((unsigned long *)data, (unsigned long *)data + count);
    if (data)
        XFree(data);
    return values;
}

static Window window_property(Window w, const char *name) {
    std::vector<unsigned long> values = property_values(w, name, XA_WINDOW, 1);
    return values.empty() ? None : values[0];
}

// ---- The window manager and the terminal --------------------------------------------

// An EWMH window manager names a window of its own on the root and on that
// window itself, and lists the active-window request among what it supports.
static bool ewmh_window_manager(Window root) {
    Window check = window_property(root, "_NET_SUPPORTING_WM_CHECK");
    if (check == None || window_property(check, "_NET_SUPPORTING_WM_CHECK") != check)
        return false;
    Atom active = XInternAtom(FOCUS.own, "_NET_ACTIVE_WINDOW", False);
    for (unsigned long supported : property_values(root, "_NET_SUPPORTED", XA_ATOM, 4096))
        if (supported == active)
            return true;
    return false;
}

// ---- Giving the focus back ---------------------------------------------------------

// Input False, and no WM_TAKE_FOCUS: the window manager then never focuses the
// window, not even for a click. The other protocols (closing) stay.
static void refuse_focus(Window window) {
    XWMHints *found = XGetWMHints(FOCUS.own, window);
    XWMHints hints = found ? *found : XWMHints{};
    if (found)
        XFree(found);
    hints.flags |= InputHint;
    hints.input = False;
    XSetWMHints(FOCUS.own, window, &hints);

    Atom *protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(FOCUS.own, window, &protocols, &count))
        return;
    Atom take_focus = XInternAtom(FOCUS.own, "WM_TAKE_FOCUS", False);
    int kept = 0;
    for (int i = 0; i < count; i++)
        if (protocols[i] != take_focus)
            protocols[kept++] = protocols[i];
    XSetWMProtocols(FOCUS.own, window, protocols, kept);
    XFree(protocols);
}

// Source indication 2, as a pager or taskbar asks: the window manager grants
// it without applying its rules against focus stealing.
static void ask_to_activate(Window root, Window terminal, Window current) {
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = terminal;
    request.xclient.message_type = XInternAtom(FOCUS.own, "_NET_ACTIVE_WINDOW", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = 2;
    request.xclient.data.l[1] = CurrentTime;
    request.xclient.data.l[2] = (long)current;
    XSendEvent(FOCUS.own, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

static bool wait_for_x_event(int milliseconds) {
    if (XPending(FOCUS.own))
        return true;
    pollfd connection = {ConnectionNumber(FOCUS.own), POLLIN, 0};
    return poll(&connection, 1, milliseconds) > 0;
}

// The window manager answers in its own time. Waiting for it (two seconds at
// most) means that keys typed once the level is announced reach the terminal.
static void wait_until_active(Window root, Window terminal) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(2);
    while (window_property(root, "_NET_ACTIVE_WINDOW") != terminal) {
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0 || !wait_for_x_event((int)left))
            return;
        while (XPending(FOCUS.own)) {
            XEvent event;
            XNextEvent(FOCUS.own, &event);
        }
    }
}

void focus_note_terminal() {
    FOCUS.noted_terminal = None;
    if (!isatty(STDIN_FILENO) || !connect())
        return;
    begin_requests();
    Window root = DefaultRootWindow(FOCUS.own);
    if (ewmh_window_manager(root))
        FOCUS.noted_terminal = window_property(root, "_NET_ACTIVE_WINDOW");
    end_requests();
    // The connection stays open while the window is made: were it closed with
    // no other client left, the server would reset itself, and a window asked
    // for during the reset could not be created.
}

void focus_keep_in_terminal(ALLEGRO_DISPLAY *window) {
    Window terminal = FOCUS.noted_terminal;
    FOCUS.noted_terminal = None;
    if (!connect())
        return;
    if (window) {
        begin_requests();
        Window root = DefaultRootWindow(FOCUS.own);
        Window game = al_get_x_window_id(window);
        XSelectInput(FOCUS.own, root, PropertyChangeMask); // before asking, so no answer is missed
        refuse_focus(game);
        if (terminal != None) {
            ask_to_activate(root, terminal, game);
            wait_until_active(root, terminal);
        }
        end_requests();
    }
    disconnect();
}
