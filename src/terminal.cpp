// The game's console input, the same on every platform: keys decoded from the
// bytes of standard input (or taken from a console that gives codes itself),
// and the option read's parsing. The platform files (terminal_posix.cpp,
// terminal_windows.cpp) wait for and read the bytes, and set the console up.
#include "terminal.h"
#include "terminal_input.h"

#include <climits>
#include <cstring>
#include <string>

// ---- State ---------------------------------------------------------------------

// The held part of the last line the option read took. A terminal hands over at
// most 4096 bytes of a line, so every typed line is held whole; of a longer line
// from a pipe or a file the rest is read and dropped, since no number needs it.
const size_t LINE_HELD = 4096;

// All that the module keeps between calls. Only the game's thread touches it:
// no signal handler reads it.
struct TerminalState {
    // Keys
    int pending_code = KEY_NO_CODE; // second code of the last key, not yet returned
    int pushed_byte = KEY_NO_BYTE;  // read after a lone Esc or a report's end, not yet decoded
    // Option line
    char option_line[LINE_HELD] = {}; // the held part of the last line read
    size_t option_length = 0;         // bytes held
    size_t option_position = 0;       // the next one for the option read
    bool held_token_cut = false;      // the line goes on past the held part mid-token
    char dropped[65536] = {};         // what is read away past the held part
};
static TerminalState TERMINAL;

// ---- Bytes ---------------------------------------------------------------------

// One byte, or KEY_END_OF_INPUT. With a timeout (ms), KEY_NO_BYTE when none arrives in time.
static int read_byte(int timeout_ms = -1) {
    if (timeout_ms >= 0 && !input_wait(timeout_ms))
        return KEY_NO_BYTE;
    unsigned char byte;
    return input_read(&byte, 1) == 1 ? byte : KEY_END_OF_INPUT;
}

// What a read that met no more input gives: the end, or the failure of input
// that cannot be read at all.
static int end_of_input() {
    return input_failure() ? KEY_INPUT_FAILED : KEY_END_OF_INPUT;
}

const char *terminal_input_failure() {
    return input_failure();
}

// ---- Keys ---------------------------------------------------------------------

// How long each byte of a key's sequence or a mouse report may lag behind the
// one before it, its Esc included. A terminal writes a sequence at once, but a
// write can reach the program in pieces 100 ms or more apart (a pseudo-terminal
// hands it on as it comes, a network in packets); an Esc typed by hand is
// followed by nothing, and gives its own code once this time has passed.
const int SEQUENCE_GAP_MS = 500;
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

static int next_byte(int timeout_ms = -1) {
    if (TERMINAL.pushed_byte != KEY_NO_BYTE) {
        int byte = TERMINAL.pushed_byte;
        TERMINAL.pushed_byte = KEY_NO_BYTE;
        return byte;
    }
    return read_byte(timeout_ms);
}

// What a terminal sends after Esc for a key: "[", parameter bytes and a final
// byte, or "O" and one byte. A mouse report of the oldest encoding (X10's, which
// the normal tracking mode shares) is "[M" and three values of button and
// position, a byte each, any of which may look like a parameter, a letter or a
// Space; mode 1005's is the same with each value a UTF-8 character, in two bytes
// from 128 on. SGR's and urxvt's reports are parameters and a final byte.

static bool utf8_lead(unsigned char byte) { // of a two-byte character, 128 to 2047
    return byte >= 0xC2 && byte <= 0xDF;
}

static bool utf8_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of an X10 or mode 1005 report at the start of bytes, 0 while more
// are needed to tell. A report does not say which encoding it has: a byte that
// can begin a UTF-8 character does so when the next one continues it. So where
// a report's last value is such a byte, the byte after it is needed to tell,
// and belongs to what follows the report.
static size_t mouse_report_length(const char *bytes, size_t n) {
    size_t at = 2; // after "[M"
    for (int value = 0; value < 3; value++) {
        bool lead = at < n && utf8_lead(bytes[at]);
        if (at >= n || (lead && at + 1 >= n))
            return 0;
        at += lead && utf8_continuation(bytes[at + 1]) ? 2 : 1;
    }
    return at;
}

// The length of the sequence at the start of the n bytes after an Esc, which
// begin with "[" or "O"; 0 while more are needed to tell.
static size_t sequence_length(const char *bytes, size_t n) {
    if (n >= LONGEST_SEQUENCE)
        return LONGEST_SEQUENCE;
    if (n < 2)
        return 0;
    if (bytes[0] == 'O')
        return 2;
    if (bytes[1] == 'M')
        return mouse_report_length(bytes, n);
    unsigned char last = bytes[n - 1];
    bool parameter = last >= 0x20 && last <= 0x3F;
    return parameter ? 0 : n;
}

// A mouse report is no key: X10's or mode 1005's "[M" and its values, or a newer
// encoding's parameters and final M or m (SGR's "[<0;10;5M", urxvt's "[32;10;5M").
static bool is_mouse_report(const std::string &bytes) {
    return bytes.size() > 1 && bytes[0] == '[' &&
           (bytes[1] == 'M' || bytes.back() == 'M' || bytes.back() == 'm');
}

// The rest of a sequence after "Esc [" or "Esc O", as far as it arrives in
// time. A byte read past its end is left for the next read.
static std::string read_sequence(int introducer) {
    std::string bytes(1, (char)introducer);
    size_t length;
    while ((length = sequence_length(bytes.data(), bytes.size())) == 0) {
        int byte = read_byte(SEQUENCE_GAP_MS);
        if (byte < 0)
            return bytes;
        bytes += (char)byte;
    }
    if (length < bytes.size())
        TERMINAL.pushed_byte = (unsigned char)bytes.back();
    bytes.resize(length);
    return bytes;
}

static int decode_sequence(const std::string &bytes) {
    for (const KeySequence &key : SEQUENCES)
        if (bytes == key.bytes) {
            TERMINAL.pending_code = key.code;
            return key.prefix;
        }
    return UNKNOWN_SEQUENCE;
}

static bool key_pending() {
    return TERMINAL.pending_code != KEY_NO_CODE || TERMINAL.pushed_byte != KEY_NO_BYTE;
}

bool terminal_key_waiting(int timeout_ms) {
    return key_pending() || input_wait(timeout_ms);
}

#ifdef _WIN32
bool terminal_key_waiting_or(int timeout_ms, void *wake) {
    return key_pending() || input_wait_or(timeout_ms, wake);
}
#endif

int terminal_read_key() {
    terminal_key_mode();
    if (TERMINAL.pending_code != KEY_NO_CODE) {
        int code = TERMINAL.pending_code;
        TERMINAL.pending_code = KEY_NO_CODE;
        return code;
    }
    int codes[2];
    if (console_read_key(codes)) {
        TERMINAL.pending_code = codes[1];
        return codes[0];
    }
    for (;;) {
        int byte = next_byte();
        if (byte == KEY_END_OF_INPUT)
            return end_of_input();
        if (byte != ESC)
            return byte; // a plain key
        int next = read_byte(SEQUENCE_GAP_MS);
        if (next == '[' || next == 'O') {
            std::string sequence = read_sequence(next);
            if (is_mouse_report(sequence))
                continue; // a click of a terminal left reporting the mouse
            return decode_sequence(sequence);
        }
        if (next >= 0)
            TERMINAL.pushed_byte = next; // a key of its own, typed after a lone Esc
        return ESC;
    }
}

// ---- Option line --------------------------------------------------------------

static bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the rest of a line whose held part is full, keeping none of it.
static void drop_rest_of_line() {
    bool first = true;
    size_t n;
    while ((n = input_read_line_part(TERMINAL.dropped, sizeof TERMINAL.dropped)) > 0) {
        if (first)
            TERMINAL.held_token_cut = !is_space(TERMINAL.dropped[0]);
        first = false;
        if (TERMINAL.dropped[n - 1] == '\n')
            return;
    }
}

// Drops from a line typed on a terminal what its keys and mouse put there as
// escape sequences: an arrow or a click at the prompt, or one typed during play
// that waited for it. An Esc and the sequence it begins are no text; what
// follows a lone Esc is. The new length.
static size_t without_escape_sequences(char *line, size_t length) {
    size_t kept = 0;
    for (size_t at = 0; at < length;) {
        if (line[at] != ESC) {
            line[kept++] = line[at++];
            continue;
        }
        at++;
        if (at == length || (line[at] != '[' && line[at] != 'O'))
            continue;
        size_t start = at++, sequence;
        while ((sequence = sequence_length(line + start, at - start)) == 0 && at < length &&
               line[at] != '\n')
            at++;
        if (sequence)
            at = start + sequence; // a byte looked at past a report's end is text
    }
    return kept;
}

// Takes the next line into the held line, with the terminal as it was found, so
// that the player sees and can edit what is typed. False at the end of input.
static bool read_option_line() {
    terminal_restore();
    TERMINAL.option_length = 0;
    TERMINAL.option_position = 0;
    TERMINAL.held_token_cut = false;
    size_t n;
    while ((n = input_read_line_part(TERMINAL.option_line + TERMINAL.option_length,
                                     LINE_HELD - TERMINAL.option_length)) > 0) {
        TERMINAL.option_length += n;
        if (TERMINAL.option_line[TERMINAL.option_length - 1] == '\n')
            break;
        if (TERMINAL.option_length == LINE_HELD) {
            drop_rest_of_line();
            break;
        }
    }
    bool read = TERMINAL.option_length > 0;
    if (input_is_terminal()) // a replay's bytes are kept as they are
        TERMINAL.option_length =
            without_escape_sequences(TERMINAL.option_line, TERMINAL.option_length);
    return read;
}

// Finds the next whitespace-separated token, reading lines as needed; false at
// the end of input.
static bool next_token(size_t *start, size_t *end) {
    for (;;) {
        while (TERMINAL.option_position < TERMINAL.option_length &&
               is_space(TERMINAL.option_line[TERMINAL.option_position]))
            TERMINAL.option_position++;
        if (TERMINAL.option_position < TERMINAL.option_length)
            break;
        if (!read_option_line())
            return false;
    }
    *start = TERMINAL.option_position;
    while (TERMINAL.option_position < TERMINAL.option_length &&
           !is_space(TERMINAL.option_line[TERMINAL.option_position]))
        TERMINAL.option_position++;
    *end = TERMINAL.option_position;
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
        return input_failure() ? OPTION_INPUT_FAILED : OPTION_END_OF_INPUT;
    bool whole = end < TERMINAL.option_length ||
                 !TERMINAL.held_token_cut; // not cut off by the held part's end
    if (whole && parse_int(TERMINAL.option_line + start, end - start, option))
        return OPTION_READ;
    TERMINAL.option_length = 0; // the rest of a line that began with nonsense is nonsense too
    TERMINAL.option_position = 0;
    return OPTION_NOT_A_NUMBER;
}
