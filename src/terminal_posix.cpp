// The console layer's POSIX half: the terminal's settings, the signals that
// must leave it restored, and standard input's bytes. Both reads take standard
// input with read(2) directly and never past what they return, so that no
// buffer of ours or of stdio ever holds bytes that belong to the other kind of
// read.
#include "terminal.h"
#include "terminal_input.h"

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

// ---- State ---------------------------------------------------------------------

enum Settings { SETTINGS_NONE, SETTINGS_FOUND, SETTINGS_KEYS };

// All that the module keeps between calls. The fields marked "handlers" are
// read by the signal handlers, and by terminal_restore where quick_exit runs it
// on another thread: found, key_mode and taken are set before any handler is
// installed and never after, and in_force is a volatile sig_atomic_t, stored
// and loaded whole.
struct TerminalPosixState {
    struct termios found = {};    // handlers: the settings as the program found them
    struct termios key_mode = {}; // handlers: the same without echo and line input
    bool taken = false;           // handlers: the settings above are known and ours to set
    volatile sig_atomic_t in_force = SETTINGS_NONE; // handlers: what the program last set
    int peek_pipe[2] = {-1, -1}; // once made: the pipe standard input's bytes are copied into
    int failure = 0;             // errno of a read that found standard input unreadable
};
static TerminalPosixState TERMINAL_POSIX;

// ---- Terminal settings --------------------------------------------------------

// Async-signal-safe: the handlers call it.
static void apply(int settings) {
    if (settings == SETTINGS_NONE)
        return;
    // TCSANOW, not TCSAFLUSH: keys typed ahead must survive the change.
    tcsetattr(STDIN_FILENO, TCSANOW,
              settings == SETTINGS_KEYS ? &TERMINAL_POSIX.key_mode : &TERMINAL_POSIX.found);
}

static void set_terminal(Settings settings) {
    TERMINAL_POSIX.in_force = settings;
    apply(settings);
}

void terminal_restore() {
    if (TERMINAL_POSIX.taken)
        set_terminal(SETTINGS_FOUND);
}

void terminal_key_mode() {
    if (TERMINAL_POSIX.taken && TERMINAL_POSIX.in_force != SETTINGS_KEYS)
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
    apply(TERMINAL_POSIX.in_force);
    errno = saved;
}

// After a stop by other means (SIGSTOP) the shell may have put its own
// settings back; a program brought back to the foreground sets its own again.
static void reapply_after_continue(int) {
    int saved = errno;
    apply(TERMINAL_POSIX.in_force);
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
    if (TERMINAL_POSIX.taken || !isatty(STDIN_FILENO) ||
        tcgetattr(STDIN_FILENO, &TERMINAL_POSIX.found) != 0)
        return;
    TERMINAL_POSIX.key_mode = TERMINAL_POSIX.found;
    // Output processing stays on, so that every line end still returns to the
    // first column; signals stay on, so that Ctrl-C still ends the program.
    TERMINAL_POSIX.key_mode.c_lflag &= ~(ICANON | ECHO);
    TERMINAL_POSIX.key_mode.c_cc[VMIN] = 1;
    TERMINAL_POSIX.key_mode.c_cc[VTIME] = 0;
    TERMINAL_POSIX.taken = true;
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
bool input_wait(int timeout_ms) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready;
    while ((ready = poll(&input, 1, timeout_ms)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

bool input_is_terminal() {
    return isatty(STDIN_FILENO);
}

const char *input_failure() {
    return TERMINAL_POSIX.failure ? strerror(TERMINAL_POSIX.failure) : nullptr;
}

// One read(2) of up to size bytes: how many came, 0 at the end of input.
// Standard input left non-blocking by whatever started the program answers
// EAGAIN while nothing is there yet: that is waited out, not taken as the end.
// Any other error ends the input: a terminal's (EIO once its other side has
// gone) is its end, anything else's is a failure to be named.
size_t input_read(void *buffer, size_t size) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, size);
        if (n >= 0)
            return (size_t)n;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            input_wait(-1);
        } else if (errno != EINTR) {
            int error = errno;
            if (!input_is_terminal())
                TERMINAL_POSIX.failure = error;
            return 0;
        }
    }
}

// ---- Reading up to a line end --------------------------------------------------
// The option read takes whole lines, and must not take a byte of the next line:
// that belongs to the key read. Byte by byte is always right; pipes and files
// also allow blocks, which matters for a line of many megabytes.

// The peek pipe: a second pipe, into which tee(2) copies what waits in a
// standard input pipe without taking it, so that the line end can be found first.
static bool have_peek_pipe() {
    return TERMINAL_POSIX.peek_pipe[0] >= 0 || pipe2(TERMINAL_POSIX.peek_pipe, O_CLOEXEC) == 0;
}

// From a file: a block, then back to just after the line end.
static size_t read_file_line_part(char *buffer, size_t size) {
    size_t n = input_read(buffer, size);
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
    while ((copied = tee(STDIN_FILENO, TERMINAL_POSIX.peek_pipe[1], size, 0)) < 0 &&
           (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && input_wait(-1)))) {
    }
    if (copied <= 0) {
        *ended = copied == 0;
        return 0;
    }
    size_t seen = 0;
    while (seen < (size_t)copied) {
        ssize_t n = read(TERMINAL_POSIX.peek_pipe[0], buffer + seen, copied - seen);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            abort(); // our own pipe holds exactly what tee put there
        seen += n;
    }
    return input_take_seen_line_part(buffer, seen);
}

size_t input_read_line_part(char *buffer, size_t size) {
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
    return input_read(buffer, 1);
}

// A terminal gives its keys as bytes.
bool console_read_key(int *) {
    return false;
}
