/*
 * Waiting for a key from either of the game's two windows without waking the
 * processor for nothing: the terminal's input and the keys typed into the game
 * window wake the wait, each at once.
 *
 * Order of calls, around each game window (the key stream makes them):
 *     window_wake_open(DISPLAY);       after initwindow and the window's keyboard
 *     window_wake_wait(timeout_ms);    ... as often as wanted
 *     window_wake_close();             before closegraph
 * Without an open wake (or where the platform gives none) window_wake_wait
 * waits for the terminal alone, in slices short enough for the window's keys.
 * Called from one thread; on Windows the module relays the window's events to
 * that thread's wait from a thread of its own.
 */
#ifndef BASTIONA_WINDOW_WAKE_H
#define BASTIONA_WINDOW_WAKE_H

struct ALLEGRO_DISPLAY;

/* How long a wait may last before the window's queue is looked at again: the
   events that do not wake it (X11: the close box, which sends no key) are
   seen within this time; -1 where every event wakes it (Windows). */
extern const int WINDOW_WAKE_LONGEST_MS;

void window_wake_open(ALLEGRO_DISPLAY *window);
void window_wake_close();
/* Returns once the terminal has input (or has ended), once the window's event
   queue has an event after a key typed into the window (on Windows: after any
   event of the window), or after timeout_ms (-1: none). */
void window_wake_wait(int timeout_ms);

#endif
