/*
 * The platform's half of the console layer (terminal_posix.cpp,
 * terminal_windows.cpp): waiting for and reading standard input's bytes, and
 * a console's own keys where the console gives them as codes. terminal.cpp
 * decodes and parses what these give the same way on every platform.
 */
#ifndef BASTIONA_TERMINAL_INPUT_H
#define BASTIONA_TERMINAL_INPUT_H

#include <cstddef>
#include <cstring>

/* Waits up to timeout_ms (-1: for good) until a read would return at once
   (bytes, the end of input, or a console's key); false when the time ran out. */
bool input_wait(int timeout_ms);
#ifdef _WIN32
/* The same, also ending (false) once wake, an event handle, is signalled. */
bool input_wait_or(int timeout_ms, void *wake);
#endif
/* One read of up to size bytes: how many came, 0 at the end of input (also
   when it cannot be read: input_failure says so). */
size_t input_read(void *buffer, size_t size);
/* Why standard input cannot be read, once a read met that (a directory, a
   descriptor open for writing only); nullptr while it can. An error of a
   terminal or console that has gone away is its end, not a failure. */
const char *input_failure();
/* Whether standard input is a terminal (or a console) that a player types at. */
bool input_is_terminal();
/* Up to size bytes of the current line, its line end included when reached,
   and nothing after it; 0 at the end of input. */
size_t input_read_line_part(char *buffer, size_t size);
/* Where standard input is a console that gives each key as codes (Windows):
   waits for a key, puts its first code and its second (KEY_NO_CODE: none) in codes and
   returns true. Elsewhere returns false at once: keys come as bytes. */
bool console_read_key(int codes[2]);

/* The bytes up to and including the first line end, or all n. */
inline size_t line_part_length(const char *bytes, size_t n) {
    const char *line_end = (const char *)memchr(bytes, '\n', n);
    return line_end ? (size_t)(line_end - bytes) + 1 : n;
}

/* For a pipe whose waiting bytes were looked at (seen of them copied into
   buffer) without being taken: takes the same bytes up to and including the
   first line end from standard input; how many came. */
inline size_t input_take_seen_line_part(char *buffer, size_t seen) {
    size_t wanted = line_part_length(buffer, seen), taken = 0;
    while (taken < wanted) {
        size_t n = input_read(buffer + taken, wanted - taken);
        if (n == 0)
            break;
        taken += n;
    }
    return taken;
}

#endif
