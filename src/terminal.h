/*
 * The game's console input on a terminal (POSIX) or a console (Windows):
 * single keys without echo, arrow keys as a prefix code and a direction code,
 * and an option read that takes one number from a typed line.
 *
 * Order of calls:
 *     terminal_start();              once, before anything else opens a file
 *     terminal_read_option(&n);      at a prompt: echoes, edits, waits for Enter
 *     terminal_key_mode();           from a chosen game or "press any key" wait on
 *     terminal_read_key();           during play and at "press any key" waits
 *     terminal_key_waiting(ms);      whether a key read would return at once
 *     terminal_restore();            line mode again, as found: at the menu, and
 *                                    before anything that may hang (the X
 *                                    server); also runs at exit, at quick_exit,
 *                                    and before any signal ends the program;
 *                                    Ctrl-Z stops it with the terminal restored,
 *                                    fg brings the mode in force back
 *
 * The terminal stays as it was found (line mode: echo, editing) except in key
 * mode, which the program sets where single keys are read: a prompt written in
 * line mode sees every key typed at it echoed. terminal_read_key sets key mode
 * itself if it is not in force; terminal_read_option sets line mode.
 *
 * terminal_start handles only signals that are at their default action:
 * one the program was started with ignored (nohup) stays ignored.
 *
 * On Windows the console's settings need no restoring from a signal handler:
 * key mode only turns the console's line input and echo off. Ctrl-C, from the
 * console's control handler or raised by the game window, ends the program
 * with exit status 130.
 *
 * Input that is not a terminal (a pipe, a file) is read with the same meaning,
 * byte for byte, so a session can be replayed from a file: only an option line
 * typed on a terminal drops what its arrows and its mouse put into it, as a
 * line editor would. Standard input that cannot be read at all (a directory)
 * is told from its end. Neither read ever takes bytes past what it returns:
 * the option read stops at its line end and keeps the rest of that line for
 * the next option read; the key read takes one key's bytes. (One exception:
 * on Windows, the option read takes what waits in a pipe that cannot be
 * looked at, as the host's pipes under Wine cannot, and keeps it for the next
 * reads, since a byte at a time would take a call to Wine's server each; what
 * the program leaves unread there is gone with it.) Both wait for input also
 * when standard input was left non-blocking. The option read holds at most
 * 4096 bytes of a line and reads the rest away; a token running past them is
 * not a number.
 *
 * Single-threaded.
 */
#ifndef BASTIONA_TERMINAL_H
#define BASTIONA_TERMINAL_H

#include "key_codes.h"

/* ---- Setting up and restoring ----------------------------------------- */

void terminal_start();    /* open missing standard descriptors; remember the settings */
void terminal_key_mode(); /* no echo, no line input: single keys */
void terminal_restore();  /* put the remembered settings back; harmless when repeated */

/* ---- Single keys ------------------------------------------------------- */

/* One code per call, blocking until there is one (key_codes.h). An arrow key
   gives 224 and then, on the next call, 72 Up, 80 Down, 75 Left or 77 Right.
   A terminal's mouse report (a click in a terminal left reporting the mouse)
   is no key and gives nothing (X10's, mode 1005's, SGR's or urxvt's encoding).
   The bytes of a sequence may come up to half a second apart; a lone Esc
   gives 27 once that time has passed. KEY_END_OF_INPUT at the end of input,
   KEY_INPUT_FAILED when standard input cannot be read. */
int terminal_read_key();

/* True when terminal_read_key would return at once: a code is pending, or
   standard input has bytes or has ended. Waits up to timeout_ms for that
   (0: only looks); takes nothing. */
bool terminal_key_waiting(int timeout_ms);

#ifdef _WIN32
/* The same, also ending (false) once wake, an event handle, is signalled: the
   game window's wake waits on the console and the window together. */
bool terminal_key_waiting_or(int timeout_ms, void *wake);
#endif

/* ---- Option line ------------------------------------------------------- */

enum OptionRead {
    OPTION_READ,         /* *option holds the number */
    OPTION_NOT_A_NUMBER, /* *option untouched; the rest of the line was discarded */
    OPTION_END_OF_INPUT, /* *option untouched; standard input has ended */
    OPTION_INPUT_FAILED, /* *option untouched; standard input cannot be read */
};

/* Skips white space (line ends included), then takes one whitespace-separated
   token as a decimal int. What follows the token on its line is kept for the
   next option read; a key read never sees it. On a terminal, the escape
   sequences of keys and mouse reports typed into the line are no part of it. */
OptionRead terminal_read_option(int *option);

/* Why standard input cannot be read, after a read said so (the system's words). */
const char *terminal_input_failure();

#endif
