/*
 * The game's one stream of keys: the terminal's, and while the game window is
 * open, also the keys typed into that window, so that the cannon answers
 * wherever the desktop has put the keyboard focus.
 *
 * Order of calls, around each game window:
 *     initwindow(640, 480);
 *     key_stream_open_window();   the window's keys join the stream
 *     key_stream_read();          ... one code per call, from either window
 *     key_stream_close_window();  before closegraph
 *     closegraph();
 * Outside a window (the menu, the "press any key" waits) key_stream_read reads
 * the terminal only, exactly as terminal_read_key does.
 *
 * The terminal comes first: a code it has ready is taken before the window's.
 * The window gives the codes the terminal gives for the same keys: 224 and
 * then 72, 80, 75 or 77 for the arrows, 32 for Space; a held key repeats. Every
 * other key typed into the window is ignored (a letter there is no arrow).
 * Ctrl-C typed into the window raises SIGINT, as it does in the terminal. A
 * click on the window's close box gives KEY_WINDOW_CLOSED.
 *
 * While the window is open, a read sleeps until a key comes from either window
 * (window_wake.h). Single-threaded.
 */
#ifndef BASTIONA_KEY_STREAM_H
#define BASTIONA_KEY_STREAM_H

#include "key_codes.h"

#include <allegro5/allegro.h>

void key_stream_open_window();  /* after initwindow: keyboard driver, queue, registrations */
void key_stream_close_window(); /* before closegraph; the window's unread keys are dropped */
int key_stream_read(); /* one code, KEY_END_OF_INPUT, KEY_INPUT_FAILED or KEY_WINDOW_CLOSED */

/* ---- What one event of the window means (for the tests) ------------------ */

enum WindowEventKind {
    WINDOW_NOTHING,   /* ignored */
    WINDOW_KEY,       /* codes[0], and codes[1] on the next read unless KEY_NO_CODE */
    WINDOW_INTERRUPT, /* Ctrl-C */
    WINDOW_CLOSE,     /* the close box */
};

struct WindowEvent {
    WindowEventKind kind;
    int codes[2];
};

WindowEvent window_event_meaning(const ALLEGRO_EVENT &taken);

#endif
