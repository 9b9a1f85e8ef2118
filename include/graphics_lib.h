/*
 * graphics_lib — a numbered-colour drawing library over Allegro 5.
 *
 * One window, sixteen colour numbers (0-15, see the palette in make_RGB),
 * a current colour and a current position, outline and filled shapes.
 *
 * Order of calls:
 *     initwindow(640, 480);          opens the window; colour 15 on background 0
 *     cleardevice();                 fill the back buffer with the background
 *     circle(...); line(...); ...    draw into the back buffer
 *     update_display();              show the back buffer
 *     closegraph();                  close the window (initwindow may follow again)
 *
 * Drawing is double-buffered: nothing is seen until update_display.
 * Outline calls draw in the current colour (setcolor); filled calls take
 * their own colour number and leave the current colour alone. Every shape
 * call moves the current position to a point of the shape, so that a
 * following lineto starts there.
 *
 * Errors: the library has no error results. When Allegro or the window
 * cannot be set up it writes a message to standard output and ends the
 * process with status 1.
 *
 * State: the globals below are the whole state of the library; a program
 * may read them directly. Single-threaded: call everything from one thread.
 */
#ifndef GRAPHICS_LIB_H
#define GRAPHICS_LIB_H

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

/* A colour as three components of 0-255. */
typedef struct colour_info {
    unsigned int r;
    unsigned int g;
    unsigned int b;
} COLOUR;

/* ---- Global state ---------------------------------------------------- */

extern COLOUR RGB;                       /* current colour of outlines, lines, text */
extern COLOUR BACKGROUND_RGB;            /* colour that cleardevice fills with */
extern ALLEGRO_DISPLAY *DISPLAY;         /* the window, or none */
extern int GLOBAL_X, GLOBAL_Y;           /* current position, in pixels */
extern ALLEGRO_FONT *GLOBAL_FONT;        /* font of outtextxy, set by initfont */
extern ALLEGRO_EVENT_QUEUE *event_queue; /* the one event queue, or none */
extern ALLEGRO_EVENT event;              /* last event taken from the queue */
extern int XMOUSE, YMOUSE, ZMOUSE;       /* last mouse x, y and wheel position */

/* ---- Window, colours and drawing state ------------------------------- */

void initwindow(int x, int y);           /* open an x by y window; exits with 1 on failure */
void closegraph();                       /* destroy the window; all other state stays */
void update_display();                   /* show the back buffer */
COLOUR make_RGB(unsigned int colour);    /* palette row of a colour number; above 15: black */
void setcolor(unsigned int x);           /* set the current colour */
void setbkcolor(unsigned int colour);    /* set the background colour; redraws nothing */
void cleardevice();                      /* fill the back buffer, current position to (0, 0) */
void moveto(int x, int y);               /* set the current position; draws nothing */
void pausefor(int time_in_milliseconds); /* sleep (not spin) for that long */
int rand_number(int lower_range, int upper_range); /* rand() within both bounds, inclusive */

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

#endif
