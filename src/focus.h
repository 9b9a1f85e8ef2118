/*
 * Keeping the keyboard focus in the terminal while the game's window is open.
 * The player types into the terminal, so a window that took the focus would
 * take the keys away from it. (Where the desktop gives the window the focus
 * anyway, the game takes the window's keys too: key_stream.h.)
 *
 * Order of calls, around the window's creation:
 *     focus_note_terminal();            before initwindow: note the active window
 *     initwindow(640, 480);
 *     focus_keep_in_terminal(DISPLAY);  after: the window never takes the focus,
 *                                       and the noted window is active again
 *
 * Works on X11 desktops whose window manager follows the usual conventions
 * (ICCCM, EWMH). The terminal's window is taken to be the active window when
 * the game starts a game: the player has just typed into it. That holds also
 * where WINDOWID names another window (tmux attached from a second terminal).
 * focus_keep_in_terminal always marks the game's window as one that never
 * takes the focus; it asks for the noted window only where one was noted
 * (input from a terminal, an X display, an EWMH window manager). Neither call
 * prints anything.
 *
 * On Windows (focus_windows.cpp) focus_note_terminal does nothing, and
 * focus_keep_in_terminal, for a console with a window of its own, places the
 * game's window beside it where the screen has room and brings the console's
 * window back to the foreground where Windows allows it (not under Wine,
 * whose window manager would not learn of it).
 *
 * focus_note_terminal opens a connection to the X server of its own, which
 * focus_keep_in_terminal closes: between the two the window is made, and a
 * server left without clients meanwhile would reset itself. Single-threaded.
 */
#ifndef BASTIONA_FOCUS_H
#define BASTIONA_FOCUS_H

struct ALLEGRO_DISPLAY;

void focus_note_terminal();
void focus_keep_in_terminal(ALLEGRO_DISPLAY *window);

#endif
