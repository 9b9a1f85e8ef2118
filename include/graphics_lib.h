/*
 * graphics_lib — a numbered-colour drawing library over Allegro 5.
 *
 * One window, sixteen colour numbers, a current colour and a current
 * position, outline and filled shapes, text in a bitmap font, mouse and
 * keyboard events, and bitmaps.
 *
 * Order of calls:
 *     initwindow(640, 480);          opens the window; colour 15 on background 0
 *     cleardevice();                 fill the back buffer with the background
 *     circle(...); line(...); ...    draw into the back buffer
 *     update_display();              show the back buffer
 *     closegraph();                  close the window (initwindow may follow again)
 *     shutdown_graphics();           let go of Allegro and the X server too (optional)
 * One window at a time: a second initwindow before closegraph is a mistake
 * (see Errors). Each side of the window is from 1 pixel to the largest bitmap
 * the display can draw (16384 with Mesa's software renderer).
 *
 * Drawing is double-buffered: nothing is seen until update_display.
 * Outline calls draw in the current colour (setcolor); filled calls take
 * their own colour number and leave the current colour alone. Every shape
 * call moves the current position to a point of the shape, so that a
 * following lineto starts there. A circle, ellipse or arc with a negative
 * radius has no points: it draws nothing, and its call still moves the
 * current position to its centre. An arc longer than a turn is drawn as one
 * turn the same way round (the same pixels), and one whose length is not a
 * number draws nothing.
 *
 * The palette (make_RGB; numbers above 15 give black):
 *      0 black       (  0,   0,   0)     8 dark grey     (100, 100, 100)
 *      1 blue        (  0,   0, 255)     9 light blue    (200, 200, 255)
 *      2 green       (  0, 255,   0)    10 light green   (200, 255, 200)
 *      3 cyan        (  0, 255, 255)    11 light cyan    (200, 255, 255)
 *      4 red         (255,   0,   0)    12 light red     (255, 200, 200)
 *      5 magenta     (255,   0, 255)    13 light magenta (255, 200, 255)
 *      6 brown       (139,  69,  19)    14 yellow        (255, 255,   0)
 *      7 light grey  (200, 200, 200)    15 white         (255, 255, 255)
 *
 * Text, in an 8 x 13 bitmap font:
 *     initfont();                    after initwindow
 *     outtextxy(10, 10, "Score");    draws in the current colour; the position stays
 * initfont loads fixed_font.tga from the first of these places that has it:
 * data/ under the working directory; data/ beside the program's own file;
 * share/graphics_lib/ of the installation the program is part of (found from
 * the program's place, as ../share/graphics_lib from its bin folder); the
 * share/graphics_lib/ folder the library was installed into; and, for a
 * library built inside another CMake project (FetchContent,
 * add_subdirectory), data/ of its own source tree. (On Windows the
 * program's own file is found from its module path, and data\ beside it is
 * where the Windows zip puts the font.) It loads the font
 * once per process and keeps it (do not destroy it): initfont in a later
 * window sets GLOBAL_FONT to the same font again, which stays valid after
 * closegraph (shutdown_graphics destroys it and sets GLOBAL_FONT to none).
 * The font holds printable ASCII (32-126); Allegro draws any other character
 * as '^'. outtextxy takes UTF-8: bytes that are not well-formed UTF-8 (a lone
 * continuation byte, an overlong form, a surrogate, a code point past
 * U+10FFFF, the bytes F5-FF, a sequence cut short) are drawn as U+FFFD, one
 * for each part that could not be read, and so show as '^' too. A text of
 * 512 bytes or more is cut first to the characters that can show in the
 * window (its clipping rectangle), with the same pixels: its time and memory
 * are those of the part that shows, however long it is. (Under a
 * transformation of the program's own, set with al_use_transform, the whole
 * text is drawn.)
 *
 * Events (mouse, keyboard, the window's close box), all after initwindow:
 *     initmouse(); initkeyboard();   install the drivers
 *     create_event_queue();          the next initwindow forgets and destroys it
 *     reg_display_events(); reg_mouse_events(); reg_keyboard_events();
 *     while (...) {
 *         wait_for_event();          blocks; the event taken is the global `event`
 *         if (event_key_down() && event_key('q')) ...
 *         if (event_key_down() && event.keyboard.keycode == ALLEGRO_KEY_ESCAPE) ...
 *         get_mouse_coordinates();   XMOUSE/YMOUSE/ZMOUSE from a mouse movement
 *     }
 *     closemouse(); closekeyboard(); when input is no longer wanted
 * The queues of a window stay valid after its closegraph, and event_queue
 * keeps its value (until shutdown_graphics, which destroys them and sets it
 * to none); the next initwindow sets it to none and destroys every
 * queue create_event_queue made, with their registrations, so that no queue
 * nobody reads keeps collecting the mouse's and keyboard's events.
 * The predicates answer 1 or 0 about the last event taken. The button and key
 * predicates look only at the button or key field, so ask for the kind of
 * event first (event_mouse_button_down, event_key_down, event_key_up).
 * event_key knows the letters A-Z only (either case); test any other key
 * (digits, Space, Enter, Escape, ...) by comparing event.keyboard.keycode with
 * Allegro's ALLEGRO_KEY_* names, as above.
 *
 * Bitmaps (after initwindow, which starts the image reader):
 *     ALLEGRO_BITMAP *tank = load_bitmap("tank.png");       none if unreadable: test it
 *     make_image_background_transparent(tank, 255, 0, 255); magenta drawn as nothing
 *     draw_bitmap(tank, x, y);                               centred on (x, y)
 *     destroy_bitmap(tank);                                  the caller owns it
 *
 * Errors: the library has no error results. Each of these ends the process
 * with status 1, after a message on standard output unless said otherwise:
 *   - Allegro or a driver cannot be installed: "In initwindow: al_init failed"
 *     and the like.
 *   - A window that cannot be created: "In initwindow: A window of 640 x 480
 *     pixels cannot be made: " and why, such as "DISPLAY is not set, so
 *     there is no X server to show it".
 *   - The font is found nowhere: initfont's advice about the data folder.
 *   - A call made before the step it needs, or with the none of a failed
 *     load_bitmap: a line naming the call and the function that must come
 *     first, such as "In circle: You need to open a window with function:
 *     initwindow" or "You need to create an event queue with function:
 *     create_event_queue". Drawing, text, the drivers, the queue, waiting
 *     for and checking events, and load_bitmap need an open window;
 *     closegraph needs one too, so a second closegraph is such a mistake.
 *     initwindow while a window is open is one as well: "In initwindow: You
 *     need to close the open window with function: closegraph".
 *   - A null pointer for outtextxy's text or load_bitmap's file name (argv[1]
 *     of a program given no argument): "In outtextxy: The text cannot be
 *     drawn: it is a null pointer" and the like.
 *   - A window size the display cannot give (a side below 1 pixel, or above
 *     the largest bitmap it can draw): "In initwindow: A window of 100000 x
 *     100000 pixels cannot be made: each side can be at most 16384 pixels
 *     here" and the like.
 *   - The connection to the X server is lost (X11): the thread that meets it
 *     first writes "\nThe connection to the X server was lost\n" and ends
 *     the process through quick_exit (initwindow installs an Xlib I/O-error
 *     handler for this): handlers registered with at_quick_exit run, those
 *     registered with atexit do not. A write to the lost server raises
 *     SIGPIPE first; initwindow takes that signal so that this one does not
 *     end the process, and passes every other SIGPIPE on to whatever the
 *     program had set for it (by default, the end of the process).
 *   - The X server refuses a request (X11), in the same way (initwindow
 *     installs an Xlib error handler too): "\nThe window was destroyed by
 *     another program\n" when the request was on the window, which then is
 *     gone, or else "\nThe X server refused a request: " and Xlib's text for
 *     the error.
 * load_bitmap returns none for a file it cannot read, and leaves nothing
 * behind: the library reads a PNG itself, with libpng, and makes the bitmap
 * (the pixels Allegro's own reader gives) only of one read whole, so one cut
 * short or damaged takes no memory and no bitmap with it. libpng's warnings
 * about what a valid PNG may hold (a chunk with a wrong CRC, skipped) are not
 * printed. (On Windows the system's decoder reads images, and may give the
 * rows a cut PNG holds as a picture.)
 *
 * Version: GRAPHICS_LIB_VERSION_MAJOR, _MINOR and _PATCH are the numbers of
 * the package these files came with, the version pkg-config (--modversion
 * graphics_lib) and CMake (find_package(graphics_lib 0.1)) know it by.
 *
 * State: the globals below are the whole state of the library; a program
 * may read them directly. Single-threaded: call everything from one thread.
 */
#ifndef GRAPHICS_LIB_H
#define GRAPHICS_LIB_H

#define GRAPHICS_LIB_VERSION_MAJOR 0
#define GRAPHICS_LIB_VERSION_MINOR 1
#define GRAPHICS_LIB_VERSION_PATCH 0

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>

/* A colour as three components of 0-255. */
typedef struct colour_info {
    unsigned int r;
    unsigned int g;
    unsigned int b;
} COLOUR;

/* ---- Global state ---------------------------------------------------- */

extern COLOUR RGB;                       /* current colour of outlines, lines, text */
extern COLOUR BACKGROUND_RGB;            /* colour that cleardevice fills with */
extern ALLEGRO_DISPLAY *DISPLAY;         /* the window, or none (also after closegraph) */
extern int GLOBAL_X, GLOBAL_Y;           /* current position, in pixels */
extern ALLEGRO_FONT *GLOBAL_FONT;        /* font of outtextxy, set by initfont */
extern ALLEGRO_EVENT_QUEUE *event_queue; /* the one event queue, or none */
extern ALLEGRO_EVENT event;              /* last event taken from the queue */
extern int XMOUSE, YMOUSE, ZMOUSE;       /* last mouse x, y and wheel position */

/* ---- Window, colours and drawing state ------------------------------- */

void initwindow(int x, int y); /* open an x by y window; exits with 1 if it cannot */
void closegraph();             /* destroy the window; all other state stays */
/* closegraph if a window is open, then shut Allegro down: the drivers, the
   queues, the font and every bitmap are gone (do not use them again), and the
   X server is let go. The next initwindow starts it all again (on an X server
   that resets itself once its last client has gone, after the reset). */
void shutdown_graphics();
void update_display();                   /* show the back buffer */
COLOUR make_RGB(unsigned int colour);    /* palette row of a colour number; above 15: black */
void setcolor(unsigned int x);           /* set the current colour */
void setbkcolor(unsigned int colour);    /* set the background colour; redraws nothing */
void cleardevice();                      /* fill the back buffer, current position to (0, 0) */
void moveto(int x, int y);               /* set the current position; draws nothing */
void pausefor(int time_in_milliseconds); /* sleep (not spin) for that long; any time */
/* lower_range + rand() % (width of the range), bounds in either order, both
   included. rand() gives at most RAND_MAX, so values more than RAND_MAX above
   the lower bound never come (that is the formula, kept as it is). */
int rand_number(int lower_range, int upper_range);

/* ---- Shapes: outlines in the current colour --------------------------- */

void circle(int x, int y, int radius, int thickness);
void rectangle(int upper_left_x, int upper_left_y, int lower_right_x, int lower_right_y,
               int thickness);
void ellipse(int centre_x, int centre_y, int radius_x, int radius_y, int thickness);
/* angle_start and angle_end in degrees; angle_end is the arc's length, not its end */
void arc(int centre_x, int centre_y, int radius, double angle_start, double angle_end,
         int thickness);
void line(int xstart, int ystart, int xend, int yend, int thickness);
void lineto(int x, int y, int thickness); /* from the current position to (x, y) */

/* ---- Shapes: filled, in a colour number of their own ------------------ */

void filled_circle(int x, int y, int radius, unsigned int fillcolour);
void filled_rectangle(int upper_left_x, int upper_left_y, int lower_right_x, int lower_right_y,
                      unsigned int fillcolour);
void filled_triangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned int color);
void filled_ellipse(int centre_x, int centre_y, int radius_x, int radius_y,
                    unsigned int fillcolour);

/* ---- Text ----------------------------------------------------------- */

void initfont(); /* load fixed_font.tga (places above); exits with 1 if found nowhere */
void outtextxy(int x, int y, const char *text); /* text as it stands, top-left at (x, y) */

/* ---- Input drivers -------------------------------------------------- */

void initmouse();         /* install the mouse driver; exits with 1 on failure */
void closemouse();        /* uninstall the mouse driver */
void initkeyboard();      /* install the keyboard driver; exits with 1 on failure */
void closekeyboard();     /* uninstall the keyboard driver */
void hide_mouse_cursor(); /* no cursor over the window */

/* ---- The event queue ------------------------------------------------ */

void create_event_queue();    /* the one queue; every registration needs it */
void reg_display_events();    /* the window's events */
void reg_mouse_events();      /* after initmouse */
void reg_keyboard_events();   /* after initkeyboard */
int check_if_event();         /* 1 while an event waits; takes none */
void wait_for_event();        /* block until an event comes; it becomes `event` */
void get_mouse_coordinates(); /* after a mouse movement: its x, y, wheel into XMOUSE... */

/* ---- Questions about the last event: 1 or 0 ------------------------- */

int event_close_display();            /* the window's close box */
int event_mouse_position_changed();   /* mouse moved or wheel turned */
int event_mouse_button_down();        /* a mouse button pressed */
int event_mouse_left_button_down();   /* the button field is the left button */
int event_mouse_right_button_down();  /* ... the right button */
int event_mouse_scroll_button_down(); /* ... the middle (wheel) button */
int event_key_down();                 /* a key pressed */
int event_key_up();                   /* a key released */
int event_key_up_arrow();             /* the key field is the up arrow */
int event_key_down_arrow();           /* ... the down arrow */
int event_key_left_arrow();           /* ... the left arrow */
int event_key_right_arrow();          /* ... the right arrow */
int event_key(char letter);           /* ... the key of a letter A-Z, either case; else 0 */

/* ---- Bitmaps -------------------------------------------------------- */

ALLEGRO_BITMAP *init_bitmap();                 /* none: for initialising bitmap variables */
ALLEGRO_BITMAP *load_bitmap(const char *name); /* caller owns it; none if unreadable */
/* pixels of exactly that colour become transparent */
void make_image_background_transparent(ALLEGRO_BITMAP *image, int red, int green, int blue);
void draw_bitmap(ALLEGRO_BITMAP *image, int x, int y); /* centred on (x, y) */
void destroy_bitmap(ALLEGRO_BITMAP *image);            /* free it (none: nothing happens) */

#endif
