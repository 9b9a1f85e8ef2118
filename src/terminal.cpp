// The game's console input on a Linux terminal. Both reads take standard input
// with read(2) directly and never past what they return, so that no buffer of
// ours or of stdio ever holds bytes that belong to the other kind of read.
#include "terminal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// ---- Terminal settings --------------------------------------------------------

static struct termios found;    // the settings as the program found them
static struct termios key_mode; // the same without echo and line input
static bool terminal_taken = false;

enum Settings { SETTINGS_NONE, SETTINGS_FOUND, SETTINGS_KEYS };
// What the program last set; the signal handlers read it.
static volatile sig_atomic_t in_force = SETTINGS_NONE;

// Async-signal-safe: the handlers call it.
static void apply(int settings) {
    if (settings == SETTINGS_NONE)
        return;
    // TCSANOW, not TCSAFLUSH: keys typed ahead must survive the change.
    tcsetattr(STDIN_FILENO, TCSANOW, settings == SETTINGS_KEYS ? &key_mode : &found);
}

static void set_terminal(Settings settings) {
    in_force = settings;
    apply(settings);
}

void terminal_restore() {
    if (terminal_taken)
        set_terminal(SETTINGS_FOUND);
}

void terminal_key_mode() {
    if (terminal_taken && in_force != SETTINGS_KEYS)
        set_terminal(SETTINGS_KEYS);
}

// ---- Signals ------------------------------------------------------------------
// The handlers use only async-signal-safe calls and leave errno as they found it.

// Signals whose default action ends the process; the real-time ones are added
// by number.
static const int ENDING_SIGNALS[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
    SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

static void set_action(int signal_number, void (*handler)(int)) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// Restores the terminal, then lets the signal end the process as it would
// have: sent again, it arrives as soon as this handler returns. A fault of the
// program's own (SIGSEGV and the like) thus still leaves a core at the
// faulting instruction.
static void restore_then_end(int signal_number) {
    int saved = errno;
    apply(SETTINGS_FOUND);
    set_action(signal_number, SIG_DFL);
    raise(signal_number);
    errno = saved;
}

// Ctrl-Z: the terminal as found while the program is stopped, and its own
// settings again once it runs on. Shells differ in whether they reset the
// terminal themselves.
static void stop_with_terminal_restored(int signal_number) {
    int saved = errno;
    apply(SETTINGS_FOUND);
    set_action(signal_number, SIG_DFL);
    raise(signal_number);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr); // the program stops here until SIGCONT
    set_action(signal_number, stop_with_terminal_restored);
    apply(in_force);
    errno = saved;
}

// After a stop by other means (SIGSTOP) the shell may have put its own
// settings back; a program brought back to the foreground sets its own again.
static void reapply_after_continue(int) {
    int saved = errno;
    apply(in_force);
    errno = saved;
}

// A signal the program was started with ignored (nohup, say) stays ignored,
// and one that something else already handles (a sanitizer) stays theirs.
static void take_signal(int signal_number, void (*handler)(int)) {
    struct sigaction before;
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_DFL &&
        !(before.sa_flags & SA_SIGINFO))
        set_action(signal_number, handler);
}

// A standard descriptor the program was started without would be taken by the
// next file it opens (its X connection, say), and the console's text would go
// there. Each is opened on /dev/null instead, which takes the lowest free number.
static void open_missing_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

void terminal_start() {
    open_missing_standard_descriptors();
    if (terminal_taken || !isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &found) != 0)
        return;
    key_mode = found;
    // Output processing stays on, so that every line end still returns to the
    // first column; signals stay on, so that Ctrl-C still ends the program.
    key_mode.c_lflag &= ~(ICANON | ECHO);
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    terminal_taken = true;
    atexit(terminal_restore);
    at_quick_exit(terminal_restore); // how a library ends a process from any thread
    for (int signal_number : ENDING_SIGNALS)
        take_signal(signal_number, restore_then_end);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++)
        take_signal(signal_number, restore_then_end);
    take_signal(SIGTSTP, stop_with_terminal_restored);
    take_signal(SIGCONT, reapply_after_continue);
    set_terminal(SETTINGS_FOUND);
}

// ---- Reading bytes ------------------------------------------------------------

// Waits up to timeout_ms (-1: for good) until standard input has bytes or has
// ended; false when the time ran out first.
static bool wait_for_input(int timeout_ms) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready;
    while ((ready = poll(&input, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

// One read(2) of up to size bytes: how many came, 0 at the end of input.
// Standard input left non-blocking by whatever started the program answers
// EAGAIN while nothing is there yet: that is waited out, not taken as the end.
// Any other error (a terminal hung up) ends the input.
static size_t read_input(void *buffer, size_t size) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n >= 0)
            return (size_t)n;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_for_input(-1);
        else if (errno != EINTR)
            return 0;
    }
}

const int NO_BYTE = -2; // nothing arrived in time
const int END = KEY_END_OF_INPUT;

// One byte, or END. With a timeout (ms), NO_BYTE when none arrives in time.
static int read_byte(int timeout_ms = -1) {
    if (timeout_ms >= 0 && !wait_for_input(timeout_ms))
        return NO_BYTE;
    unsigned char byte;
    return read_input(&byte, 1) == 1 ? byte : END;
}

// ---- Keys ---------------------------------------------------------------------

// How long the bytes of one key may lag behind its Esc. A terminal sends a
// key's sequence at once; an Esc typed by hand is followed by nothing.
const int SEQUENCE_GAP_MS = 50;
const int ESC = 27;
const size_t LONGEST_SEQUENCE = 16;

struct KeySequence {
    const char *bytes; // what follows the Esc
    int prefix;        // first code
    int code;          // second code, returned by the next read
};

// Arrow keys in both cursor modes, then other keys that send sequences, with
// the two codes a console gives them; the game acts only on the arrows.
static const KeySequence SEQUENCES[] = {
    {"[A", KEY_ARROW_PREFIX, KEY_UP},    {"[B", KEY_ARROW_PREFIX, KEY_DOWN},
    {"[C", KEY_ARROW_PREFIX, KEY_RIGHT}, {"[D", KEY_ARROW_PREFIX, KEY_LEFT},
    {"OA", KEY_ARROW_PREFIX, KEY_UP},    {"OB", KEY_ARROW_PREFIX, KEY_DOWN},
    {"OC", KEY_ARROW_PREFIX, KEY_RIGHT}, {"OD", KEY_ARROW_PREFIX, KEY_LEFT},
    {"[H", KEY_ARROW_PREFIX, 71},        {"OH", KEY_ARROW_PREFIX, 71}, // Home
    {"[1~", KEY_ARROW_PREFIX, 71},       {"[7~", KEY_ARROW_PREFIX, 71},
    {"[F", KEY_ARROW_PREFIX, 79},        {"OF", KEY_ARROW_PREFIX, 79}, // End
    {"[4~", KEY_ARROW_PREFIX, 79},       {"[8~", KEY_ARROW_PREFIX, 79},
    {"[5~", KEY_ARROW_PREFIX, 73},       {"[6~", KEY_ARROW_PREFIX, 81},   // Page Up, Down
    {"[2~", KEY_ARROW_PREFIX, 82},       {"[3~", KEY_ARROW_PREFIX, 83},   // Insert, Delete
    {"OP", KEY_FUNCTION_PREFIX, 59},     {"OQ", KEY_FUNCTION_PREFIX, 60}, // F1-F4
    {"OR", KEY_FUNCTION_PREFIX, 61},     {"OS", KEY_FUNCTION_PREFIX, 62},
    {"[11~", KEY_FUNCTION_PREFIX, 59},   {"[12~", KEY_FUNCTION_PREFIX, 60},
    {"[13~", KEY_FUNCTION_PREFIX, 61},   {"[14~", KEY_FUNCTION_PREFIX, 62},
    {"[15~", KEY_FUNCTION_PREFIX, 63},   {"[17~", KEY_FUNCTION_PREFIX, 64}, // F5-F10
    {"[18~", KEY_FUNCTION_PREFIX, 65},   {"[19~", KEY_FUNCTION_PREFIX, 66},
    {"[20~", KEY_FUNCTION_PREFIX, 67},   {"[21~", KEY_FUNCTION_PREFIX, 68},
    {"[23~", KEY_ARROW_PREFIX, 133},     {"[24~", KEY_ARROW_PREFIX, 134}, // F11, F12
};

// A sequence not in the table is still taken whole, and gives this one code.
const int UNKNOWN_SEQUENCE = 0;

static int pending_code = -1;     // second code of the last key, not yet returned
static int pushed_byte = NO_BYTE; // a byte read after a lone Esc, not yet decoded

static int next_byte(int timeout_ms = -1) {
    if (pushed_byte != NO_BYTE) {
        int byte = pushed_byte;
        pushed_byte = NO_BYTE;
        return byte;
    }
    return read_byte(timeout_ms);
}

// The rest of a sequence after "Esc [" or "Esc O": up to and including its
// final byte (a letter, ~, @ and the like), as far as it arrives in time.
static std::string read_sequence(int introducer) {
    std::string bytes(1, (char)introducer);
    for (;;) {
        int byte = read_byte(SEQUENCE_GAP_MS);
        if (byte < 0)
            return bytes;
        bytes += (char)byte;
        bool parameter = byte >= 0x20 && byte <= 0x3F;
        if (introducer == 'O' || !parameter || bytes.size() >= LONGEST_SEQUENCE)
            return bytes;
    }
}

static int decode_sequence(const std::string &bytes) {
    for (const KeySequence &key : SEQUENCES)
        if (bytes == key.bytes) {
            pending_code = key.code;
            return key.prefix;
        }
    return UNKNOWN_SEQUENCE;
}

bool terminal_key_waiting(int timeout_ms) {
    return pending_code >= 0 || pushed_byte != NO_BYTE || wait_for_input(timeout_ms);
}

int terminal_read_key() {
    terminal_key_mode();
    if (pending_code >= 0) {
        int code = pending_code;
        pending_code = -1;
        return code;
    }
    int byte = next_byte();
    if (byte != ESC)
        return byte; // a plain key, or END
    int next = read_byte(SEQUENCE_GAP_MS);
    if (next == '[' || next == 'O')
        return decode_sequence(read_sequence(next));
    if (next >= 0)
        pushed_byte = next; // a key of its own, typed after a lone Esc
    return ESC;
}

// ---- Reading up to a line end --------------------------------------------------
// The option read takes whole lines, and must not take a byte of the next line:
// that belongs to the key read. Byte by byte is always right; pipes and files
// also allow blocks, which matters for a line of many megabytes.

// A second pipe, into which tee(2) copies what waits in a standard input pipe
// without taking it, so that the line end can be found first.
static int peek_pipe[2] = {-1, -1};

static bool have_peek_pipe() {
    return peek_pipe[0] >= 0 || pipe2(peek_pipe, O_CLOEXEC) == 0;
}

static size_t line_part_length(const char *bytes, size_t n) {
    const char *line_end = (const char *)memchr(bytes, '\n', n);
    return line_end ? (size_t)(line_end - bytes) + 1 : n;
}

// From a file: a block, then back to just after the line end.
static size_t read_file_line_part(char *buffer, size_t size) {
    size_t n = read_input(buffer, size);
    size_t taken = line_part_length(buffer, n);
    if (taken < n)
        lseek(STDIN_FILENO, (off_t)taken - (off_t)n, SEEK_CUR);
    return taken;
}

// From a pipe: a copy of what is waiting (tee waits until something is, or the
// pipe has ended), then exactly the bytes up to the line end. 0 when the pipe
// cannot be copied; it is then read byte by byte.
static size_t read_pipe_line_part(char *buffer, size_t size, bool *ended) {
    ssize_t copied;
    while ((copied = tee(STDIN_FILENO, peek_pipe[1], size, 0)) < 0 &&
           (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_input(-1)))) {
    }
    if (copied <= 0) {
        *ended = copied == 0;
        return 0;
    }
    size_t seen = 0;
    while (seen < (size_t)copied) {
        ssize_t n = read(peek_pipe[0], buffer + seen, copied - seen);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            abort(); // our own pipe holds exactly what tee put there
        seen += n;
    }
    size_t wanted = line_part_length(buffer, seen), taken = 0;
    while (taken < wanted) { // the same bytes, now taken from standard input
        size_t n = read_input(buffer + taken, wanted - taken);
        if (n == 0)
            break;
        taken += n;
    }
    return taken;
}

// Up to size bytes of the current line, its line end included when reached, and
// nothing after it; 0 at the end of input.
static size_t read_line_part(char *buffer, size_t size) {
    struct stat input;
    bool known = fstat(STDIN_FILENO, &input) == 0;
    if (known && S_ISREG(input.st_mode))
        return read_file_line_part(buffer, size);
    if (known && S_ISFIFO(input.st_mode) && have_peek_pipe()) {
        bool ended = false;
        size_t n = read_pipe_line_part(buffer, size, &ended);
        if (n > 0 || ended)
            return n;
    }
    return read_input(buffer, 1);
}

// ---- Option line --------------------------------------------------------------

// The held part of the last line the option read took. A terminal hands over at
// most 4096 bytes of a line, so every typed line is held whole; of a longer line
// from a pipe or a file the rest is read and dropped, since no number needs it.
const size_t LINE_HELD = 4096;
static char option_line[LINE_HELD];
static size_t option_length = 0;    // bytes held
static size_t option_position = 0;  // the next one for the option read
static bool held_token_cut = false; // the line goes on past the held part mid-token

static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the rest of a line whose held part is full, keeping none of it.
static void drop_rest_of_line() {
    static char dropped[65536];
    bool first = true;
    size_t n;
    while ((n = read_line_part(dropped, sizeof dropped)) > 0) {
        if (first)
            held_token_cut = !is_space(dropped[0]);
        first = false;
        if (dropped[n - 1] == '\n')
            return;
    }
}

// Takes the next line into option_line, with the terminal as it was found, so
// that the player sees and can edit what is typed. False at the end of input.
static bool read_option_line() {
    if (terminal_taken)
        set_terminal(SETTINGS_FOUND);
    option_length = 0;
    option_position = 0;
    held_token_cut = false;
    size_t n;
    while ((n = read_line_part(option_line + option_length, LINE_HELD - option_length)) > 0) {
        option_length += n;
        if (option_line[option_length - 1] == '\n')
            break;
        if (option_length == LINE_HELD) {
            drop_rest_of_line();
            break;
        }
    }
    return option_length > 0;
}

// Finds the next whitespace-separated token, reading lines as needed; false at
// the end of input.
static bool next_token(size_t *start, size_t *end) {
    for (;;) {
        while (option_position < option_length && is_space(option_line[option_position]))
            option_position++;
        if (option_position < option_length)
            break;
        if (!read_option_line())
            return false;
    }
    *start = option_position;
    while (option_position < option_length && !is_space(option_line[option_position]))
        option_position++;
    *end = option_position;
    return true;
}

// A decimal int with an optional sign and nothing else (a NUL byte is
// something else), or false.
static bool parse_int(const char *token, size_t length, int *value) {
    bool negative = token[0] == '-';
    size_t at = token[0] == '+' || negative;
    if (at == length)
        return false;
    long long number = 0;
    for (; at < length; at++) {
        if (token[at] < '0' || token[at] > '9')
            return false;
        number = number * 10 + (token[at] - '0');
        if (number > (long long)INT_MAX + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        return false;
    *value = (int)number;
    return true;
}

OptionRead terminal_read_option(int *option) {
    size_t start, end;
    if (!next_token(&start, &end))
        return OPTION_END_OF_INPUT;
    bool whole = end < option_length || !held_token_cut; // not cut off by the held part's end
    if (whole && parse_int(option_line + start, end - start, option))
        return OPTION_READ;
    option_length = 0; // the rest of a line that began with nonsense is nonsense too
    option_position = 0;
    return OPTION_NOT_A_NUMBER;
}
