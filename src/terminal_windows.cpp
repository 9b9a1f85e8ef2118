// The console layer's Windows half. A console gives keys as records, which
// become the codes the console's own single-key read (_getch) gives; pipes and
// files are bytes, read in binary so that they mean what they mean on Linux.
// Ctrl-C reaches the program through the console's control handler, which the
// C runtime hands to the SIGINT handler: it and the game window's Ctrl-C
// (raise(SIGINT)) end the program the same way, with INTERRUPTED_STATUS.
#include "terminal.h"
#include "terminal_input.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>

// 128 + SIGINT, what a shell reports for a program that Ctrl-C ended.
const int INTERRUPTED_STATUS = 130;

enum Input { INPUT_CONSOLE, INPUT_PIPE, INPUT_FILE };

// All that the module keeps between calls. The fields marked "handler" are
// read by the SIGINT handler, which runs on the console's control handler
// thread: they are set by know_input before terminal_start installs the
// handler, and never after.
struct TerminalWindowsState {
    bool started = false;                       // terminal_start has run
    bool input_known = false;                   // know_input has run
    Input input = INPUT_FILE;                   // handler: what standard input is
    HANDLE input_handle = INVALID_HANDLE_VALUE; // handler: standard input's
    DWORD found_mode = 0; // handler: the console's input mode as the program found it
    int failure = 0;      // errno of a read that found standard input unreadable
    // Taken ahead from a pipe that cannot be looked at (a pipe of the host
    // under Wine) by the option read: the reads take from here first.
    char ahead[65536] = {};
    size_t ahead_start = 0, ahead_end = 0;
};
static TerminalWindowsState TERMINAL_WINDOWS;

// What standard input is, found once (also by a read before terminal_start).
static void know_input() {
    if (TERMINAL_WINDOWS.input_known)
        return;
    TERMINAL_WINDOWS.input_known = true;
    TERMINAL_WINDOWS.input_handle = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleMode(TERMINAL_WINDOWS.input_handle, &TERMINAL_WINDOWS.found_mode))
        TERMINAL_WINDOWS.input = INPUT_CONSOLE;
    else
        TERMINAL_WINDOWS.input =
            GetFileType(TERMINAL_WINDOWS.input_handle) == FILE_TYPE_PIPE ? INPUT_PIPE : INPUT_FILE;
}

// From the console's control handler thread or from raise(SIGINT): nothing
// else of the program runs on, and what runs at exit (Allegro's shut-down) is
// skipped, as when a signal ends the program on Linux.
static void end_on_interrupt(int) {
    terminal_restore();
    _exit(INTERRUPTED_STATUS);
}

// ---- Setting up and restoring --------------------------------------------------

void terminal_start() {
    if (TERMINAL_WINDOWS.started)
        return;
    TERMINAL_WINDOWS.started = true;
    know_input();
    if (TERMINAL_WINDOWS.input != INPUT_CONSOLE)
        _setmode(0, _O_BINARY); // a console's line ends and Ctrl-Z keep their text meaning
    signal(SIGINT, end_on_interrupt);
}

// Key records are read whatever the mode; without line input and echo, keys
// typed during a flight are not echoed at the next prompt's line read either.
// Processed input stays on, so that Ctrl-C still goes to the control handler.
void terminal_key_mode() {
    if (TERMINAL_WINDOWS.input == INPUT_CONSOLE)
        SetConsoleMode(TERMINAL_WINDOWS.input_handle,
                       TERMINAL_WINDOWS.found_mode & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
}

void terminal_restore() {
    if (TERMINAL_WINDOWS.input == INPUT_CONSOLE)
        SetConsoleMode(TERMINAL_WINDOWS.input_handle, TERMINAL_WINDOWS.found_mode);
}

// ---- Console keys --------------------------------------------------------------

struct ConsoleKey {
    WORD virtual_key;
    int prefix, code;
};

// The keys that give two codes, numbered as the console's own read numbers
// them: the cursor keys after 224, the function keys after 0.
const ConsoleKey CONSOLE_KEYS[] = {
    {VK_UP, KEY_ARROW_PREFIX, KEY_UP},     {VK_DOWN, KEY_ARROW_PREFIX, KEY_DOWN},
    {VK_LEFT, KEY_ARROW_PREFIX, KEY_LEFT}, {VK_RIGHT, KEY_ARROW_PREFIX, KEY_RIGHT},
    {VK_HOME, KEY_ARROW_PREFIX, 71},       {VK_END, KEY_ARROW_PREFIX, 79},
    {VK_PRIOR, KEY_ARROW_PREFIX, 73},      {VK_NEXT, KEY_ARROW_PREFIX, 81},
    {VK_INSERT, KEY_ARROW_PREFIX, 82},     {VK_DELETE, KEY_ARROW_PREFIX, 83},
    {VK_F1, KEY_FUNCTION_PREFIX, 59},      {VK_F2, KEY_FUNCTION_PREFIX, 60},
    {VK_F3, KEY_FUNCTION_PREFIX, 61},      {VK_F4, KEY_FUNCTION_PREFIX, 62},
    {VK_F5, KEY_FUNCTION_PREFIX, 63},      {VK_F6, KEY_FUNCTION_PREFIX, 64},
    {VK_F7, KEY_FUNCTION_PREFIX, 65},      {VK_F8, KEY_FUNCTION_PREFIX, 66},
    {VK_F9, KEY_FUNCTION_PREFIX, 67},      {VK_F10, KEY_FUNCTION_PREFIX, 68},
    {VK_F11, KEY_ARROW_PREFIX, 133},       {VK_F12, KEY_ARROW_PREFIX, 134},
};

// The codes of one input record, false for a record that is no key: a
// release, a lone Shift or Ctrl, focus, mouse and size records.
static bool codes_of(const INPUT_RECORD &record, int codes[2]) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown)
        return false;
    const KEY_EVENT_RECORD &key = record.Event.KeyEvent;
    for (const ConsoleKey &known : CONSOLE_KEYS)
        if (key.wVirtualKeyCode == known.virtual_key) {
            codes[0] = known.prefix;
            codes[1] = known.code;
            return true;
        }
    if (key.uChar.AsciiChar == 0)
        return false;
    codes[0] = (unsigned char)key.uChar.AsciiChar;
    codes[1] = KEY_NO_CODE;
    return true;
}

// True when a key's record is the console's next one. The records before it
// that are no key are taken away: the console's handle stays signalled while
// any record waits, so a wait on it would otherwise end at once for ever.
static bool console_key_first() {
    INPUT_RECORD record;
    DWORD count;
    int codes[2];
    while (PeekConsoleInputA(TERMINAL_WINDOWS.input_handle, &record, 1, &count) && count == 1) {
        if (codes_of(record, codes))
            return true;
        ReadConsoleInputA(TERMINAL_WINDOWS.input_handle, &record, 1, &count);
    }
    return false;
}

// Milliseconds left until the deadline, INFINITE for none.
static DWORD left_until(std::chrono::steady_clock::time_point deadline, bool forever) {
    using namespace std::chrono;
    if (forever)
        return INFINITE;
    auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    return left > 0 ? (DWORD)left : 0;
}

// Waits for a key's record, or for wake (an event handle; none when null) to
// be signalled. The console's handle is signalled while any record waits, and
// records that are no key are taken away as they come.
static bool wait_for_console_key(int timeout_ms, HANDLE wake) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const HANDLE handles[2] = {TERMINAL_WINDOWS.input_handle, wake};
    for (;;) {
        if (console_key_first())
            return true;
        DWORD left = left_until(deadline, timeout_ms < 0);
        DWORD woke =
            left == 0 ? WAIT_TIMEOUT : WaitForMultipleObjects(wake ? 2 : 1, handles, FALSE, left);
        if (woke != WAIT_OBJECT_0)
            return woke == WAIT_OBJECT_0 + 1 ? false : console_key_first();
    }
}

// Takes up to size bytes of what was taken ahead; 0 when nothing was.
static size_t take_ahead(void *buffer, size_t size) {
    size_t n = std::min(size, TERMINAL_WINDOWS.ahead_end - TERMINAL_WINDOWS.ahead_start);
    memcpy(buffer, TERMINAL_WINDOWS.ahead + TERMINAL_WINDOWS.ahead_start, n);
    TERMINAL_WINDOWS.ahead_start += n;
    return n;
}

// Bytes are waiting in the pipe, or in what was taken from it ahead.
static bool pipe_ready() {
    DWORD available = 0;
    return TERMINAL_WINDOWS.ahead_start < TERMINAL_WINDOWS.ahead_end ||
           !PeekNamedPipe(TERMINAL_WINDOWS.input_handle, nullptr, 0, nullptr, &available,
                          nullptr) ||
           available > 0;
}

// A pipe has no handle to wait on that says "bytes": it is looked at every
// millisecond, and between looks wake (when given) is waited on. True when it
// has bytes or has ended.
static bool wait_for_pipe(int timeout_ms, HANDLE wake) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pipe_ready()) {
        if (left_until(deadline, timeout_ms < 0) == 0)
            return false;
        if (!wake)
            Sleep(1);
        else if (WaitForSingleObject(wake, 1) == WAIT_OBJECT_0)
            return false;
    }
    return true;
}

bool console_read_key(int codes[2]) {
    know_input();
    if (TERMINAL_WINDOWS.input != INPUT_CONSOLE)
        return false;
    for (;;) {
        wait_for_console_key(-1, nullptr);
        INPUT_RECORD record;
        DWORD count;
        if (!ReadConsoleInputA(TERMINAL_WINDOWS.input_handle, &record, 1, &count) || count != 1) {
            codes[0] = KEY_END_OF_INPUT; // the console is gone
            codes[1] = KEY_NO_CODE;
            return true;
        }
        if (codes_of(record, codes))
            return true;
    }
}

// ---- Bytes ---------------------------------------------------------------------

bool input_wait_or(int timeout_ms, void *wake) {
    know_input();
    if (TERMINAL_WINDOWS.input == INPUT_CONSOLE)
        return wait_for_console_key(timeout_ms, wake);
    if (TERMINAL_WINDOWS.input == INPUT_PIPE)
        return wait_for_pipe(timeout_ms, wake);
    return true; // a file answers at once
}

bool input_wait(int timeout_ms) {
    return input_wait_or(timeout_ms, nullptr);
}

bool input_is_terminal() {
    know_input();
    return TERMINAL_WINDOWS.input == INPUT_CONSOLE;
}

const char *input_failure() {
    return TERMINAL_WINDOWS.failure ? strerror(TERMINAL_WINDOWS.failure) : nullptr;
}

// A console that fails has gone away, which is its end; anything else that
// fails cannot be read.
size_t input_read(void *buffer, size_t size) {
    if (size_t n = take_ahead(buffer, size))
        return n;
    int n = _read(0, buffer, (unsigned)size);
    if (n < 0 && !input_is_terminal())
        TERMINAL_WINDOWS.failure = errno;
    return n > 0 ? (size_t)n : 0;
}

// From a file: a block, then back to just after the line end.
static size_t read_file_line_part(char *buffer, size_t size) {
    size_t n = input_read(buffer, size);
    size_t taken = line_part_length(buffer, n);
    if (taken < n)
        _lseeki64(0, (long long)taken - (long long)n, SEEK_CUR);
    return taken;
}

// Up to size bytes of the bytes taken ahead, up to and including a line end.
static size_t take_ahead_line_part(char *buffer, size_t size) {
    size_t held = TERMINAL_WINDOWS.ahead_end - TERMINAL_WINDOWS.ahead_start;
    size_t n = line_part_length(TERMINAL_WINDOWS.ahead + TERMINAL_WINDOWS.ahead_start,
                                std::min(size, held));
    return take_ahead(buffer, n);
}

// From a pipe: a look at what waits (once something does, or the pipe has
// ended), then exactly the bytes up to the line end. A pipe that cannot be
// looked at (the host's, under Wine, where a byte at a time would cost a call
// to Wine's server each) has what waits taken at once by one read, which
// returns as soon as there is anything; what follows the line is kept for the
// next reads.
static size_t read_pipe_line_part(char *buffer, size_t size) {
    if (TERMINAL_WINDOWS.ahead_start == TERMINAL_WINDOWS.ahead_end) {
        wait_for_pipe(-1, nullptr);
        DWORD seen = 0;
        if (PeekNamedPipe(TERMINAL_WINDOWS.input_handle, buffer, (DWORD)size, &seen, nullptr,
                          nullptr))
            return seen > 0 ? input_take_seen_line_part(buffer, seen) : input_read(buffer, 1);
        size_t n = input_read(TERMINAL_WINDOWS.ahead, sizeof TERMINAL_WINDOWS.ahead);
        TERMINAL_WINDOWS.ahead_start = 0;
        TERMINAL_WINDOWS.ahead_end = n;
    }
    return take_ahead_line_part(buffer, size);
}

// A console hands over its line as it is typed; it is read byte by byte.
size_t input_read_line_part(char *buffer, size_t size) {
    know_input();
    if (TERMINAL_WINDOWS.input == INPUT_FILE)
        return read_file_line_part(buffer, size);
    if (TERMINAL_WINDOWS.input == INPUT_PIPE)
        return read_pipe_line_part(buffer, size);
    return input_read(buffer, 1);
}
