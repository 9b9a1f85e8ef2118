/*
 * Keeping the keyboard focus in the terminal while the game's window is open.
 * The game reads every key from the terminal, so a window that took the focus
 * would swallow the keys meant for the cannon.
 *
 * Order of calls, around the window's creation:
 *     focus_note_terminal();            before initwindow: find the terminal's window
 *     initwindow(640, 480);
 *     focus_keep_in_terminal(DISPLAY);  after: the window never takes the focus,
 *                                       and the terminal is active again
 *
 * Works on X11 desktops whose window manager follows the usual conventions
 * (ICCCM, EWMH). The terminal's window is the one named by WINDOWID when the
 * terminal sets it, otherwise the active window, and it is noted only while it
 * is the active window. Where there is no such window (input not from a
 * terminal, no X display, a terminal that is not an X client, a WINDOWID of
 * another display) or no such window manager, both calls do nothing and print
 * nothing.
 *
 * Each call opens its own connection to the X server and closes it before it
 * returns; nothing is kept open between calls. focus_note_terminal starts
 * Allegro's system first (as initwindow does), so that ours is never the
 * server's last client: a server left without clients resets itself.
 * Single-threaded.
 */
#ifndef BASTIONA_FOCUS_H
#define BASTIONA_FOCUS_H

struct ALLEGRO_DISPLAY;

void focus_note_terminal();
void focus_keep_in_terminal(ALLEGRO_DISPLAY *window);

#endif
