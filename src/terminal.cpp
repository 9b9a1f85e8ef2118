// The game's console input on a Linux terminal. Everything reads standard
// input with read(2) directly, one byte at a time, so that no buffer of ours or
// of stdio ever holds bytes that belong to the other kind of read.
#include "terminal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// ---- Terminal settings --------------------------------------------------------

static struct termios found;                     // the settings as the program found them
static struct termios key_mode;                  // the same without echo and line input
static const struct termios *in_force = nullptr; // what the program last set
static bool terminal_taken = false;

static void set_terminal(const struct termios &settings) {
    in_force = &settings;
    // TCSANOW, not TCSAFLUSH: keys typed ahead must survive the change.
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

// After a stop (Ctrl-Z) the shell has put its own settings back; a program
// brought back to the foreground sets its own again.
static void reapply_after_continue(int) {
    if (in_force)
        tcsetattr(STDIN_FILENO, TCSANOW, in_force);
}

void terminal_restore() {
    if (terminal_taken)
        set_terminal(found);
}

// Restores the terminal, then lets the signal end the process as it would have.
static void restore_and_reraise(int signal_number) {
    terminal_restore();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

void terminal_start() {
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
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        signal(signal_number, restore_and_reraise);
    signal(SIGCONT, reapply_after_continue);
    set_terminal(key_mode);
}

// ---- Reading bytes ------------------------------------------------------------

const int NO_BYTE = -2; // nothing arrived in time
const int END = -1;     // standard input has ended

// One byte, or END. With a timeout (ms), NO_BYTE when none arrives in time.
static int read_byte(int timeout_ms = -1) {
    if (timeout_ms >= 0) {
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        int ready;
        while ((ready = poll(&input, 1, timeout_ms)) < 0 && errno == EINTR) {
        }
        if (ready == 0)
            return NO_BYTE;
    }
    unsigned char byte;
    ssize_t n;
    while ((n = read(STDIN_FILENO, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1 ? byte : END;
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
    {"[A", KEY_ARROW_PREFIX, 72},      {"[B", KEY_ARROW_PREFIX, 80},
    {"[C", KEY_ARROW_PREFIX, 77},      {"[D", KEY_ARROW_PREFIX, 75},
    {"OA", KEY_ARROW_PREFIX, 72},      {"OB", KEY_ARROW_PREFIX, 80},
    {"OC", KEY_ARROW_PREFIX, 77},      {"OD", KEY_ARROW_PREFIX, 75},
    {"[H", KEY_ARROW_PREFIX, 71},      {"OH", KEY_ARROW_PREFIX, 71}, // Home
    {"[1~", KEY_ARROW_PREFIX, 71},     {"[7~", KEY_ARROW_PREFIX, 71},
    {"[F", KEY_ARROW_PREFIX, 79},      {"OF", KEY_ARROW_PREFIX, 79}, // End
    {"[4~", KEY_ARROW_PREFIX, 79},     {"[8~", KEY_ARROW_PREFIX, 79},
    {"[5~", KEY_ARROW_PREFIX, 73},     {"[6~", KEY_ARROW_PREFIX, 81},   // Page Up, Down
    {"[2~", KEY_ARROW_PREFIX, 82},     {"[3~", KEY_ARROW_PREFIX, 83},   // Insert, Delete
    {"OP", KEY_FUNCTION_PREFIX, 59},   {"OQ", KEY_FUNCTION_PREFIX, 60}, // F1-F4
    {"OR", KEY_FUNCTION_PREFIX, 61},   {"OS", KEY_FUNCTION_PREFIX, 62},
    {"[11~", KEY_FUNCTION_PREFIX, 59}, {"[12~", KEY_FUNCTION_PREFIX, 60},
    {"[13~", KEY_FUNCTION_PREFIX, 61}, {"[14~", KEY_FUNCTION_PREFIX, 62},
    {"[15~", KEY_FUNCTION_PREFIX, 63}, {"[17~", KEY_FUNCTION_PREFIX, 64}, // F5-F10
    {"[18~", KEY_FUNCTION_PREFIX, 65}, {"[19~", KEY_FUNCTION_PREFIX, 66},
    {"[20~", KEY_FUNCTION_PREFIX, 67}, {"[21~", KEY_FUNCTION_PREFIX, 68},
    {"[23~", KEY_ARROW_PREFIX, 133},   {"[24~", KEY_ARROW_PREFIX, 134}, // F11, F12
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

int terminal_read_key() {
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

// ---- Option line --------------------------------------------------------------

// The unread rest of the last line the option read took, line end included.
static std::string option_line;
static size_t option_position = 0;

// Takes one more line into option_line, with the terminal as it was found, so
// that the player sees and can edit what is typed. False at the end of input.
static bool read_option_line() {
    if (terminal_taken)
        set_terminal(found);
    option_line.clear();
    option_position = 0;
    int byte;
    while ((byte = read_byte()) != END) {
        option_line += (char)byte;
        if (byte == '\n')
            break;
    }
    if (terminal_taken)
        set_terminal(key_mode);
    return !option_line.empty();
}

static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next whitespace-separated token, reading lines as needed; empty at the end of input.
static std::string next_token() {
    for (;;) {
        while (option_position < option_line.size() && is_space(option_line[option_position]))
            option_position++;
        if (option_position < option_line.size())
            break;
        if (!read_option_line())
            return "";
    }
    size_t start = option_position;
    while (option_position < option_line.size() && !is_space(option_line[option_position]))
        option_position++;
    return option_line.substr(start, option_position - start);
}

// A decimal int with an optional sign and nothing else, or false.
static bool parse_int(const std::string &token, int *value) {
    const char *digits = token.c_str() + (token[0] == '+' || token[0] == '-');
    if (*digits < '0' || *digits > '9')
        return false;
    char *end;
    errno = 0;
    long number = strtol(token.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    *value = (int)number;
    return true;
}

OptionRead terminal_read_option(int *option) {
    std::string token = next_token();
    if (token.empty())
        return OPTION_END_OF_INPUT;
    if (parse_int(token, option))
        return OPTION_READ;
    option_line.clear(); // the rest of a line that began with nonsense is nonsense too
    option_position = 0;
    return OPTION_NOT_A_NUMBER;
}
