// Driving the real game binary as a player would: in a pseudo-terminal, typing
// keys and reading back everything the terminal shows, or with standard input
// from a script.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>

// A game in a terminal of its own. Ended (killed if still running) when the
// Session goes, also when a failed assertion leaves the test early.
struct Session {
    pid_t pid = -1;              // -1 once the game has ended or could not start
    int master = -1;             // our end of the terminal
    int slave = -1;              // held open so its settings can be read after the game ends
    struct termios initial = {}; // its settings before the game started
    std::string shown;           // everything the terminal has shown
    size_t searched = 0;         // where the next wait_for starts looking

    Session() = default;
    Session(Session &&other) noexcept;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session();
};

// How the game is started.
struct GameStart {
    bool with_display = true; // without one, window set-up fails
    std::string display;      // DISPLAY to use instead of the inherited one
    int ignored_signal = 0;   // started with this signal ignored, as nohup does
};

// Starts the game in a new terminal. A failure to start fails the test, and
// the session's waits then fail at once.
Session start_game(const GameStart &how);
Session start_game(bool with_display = true);
// Starts an interactive dash in a new terminal, at its prompt "$ ": a shell
// with job control that leaves the terminal's settings as programs leave them.
Session start_shell();
const char *game_path();
// Reads until text (line ends written "\n") has been shown after the last match.
bool wait_for(Session &s, const std::string &text, double seconds = 20);
// Takes what the terminal shows within the time, into s.shown.
void take_output(Session &s, int timeout_ms);
void type(Session &s, const std::string &keys);
// Waits until the terminal echoes typed keys (on) or does not (off): typing at
// a prompt before echo is back would make the transcript depend on timing.
bool wait_echo(Session &s, bool on, double seconds = 10);
tcflag_t local_flags(const Session &s);
// Every setting of the terminal is as it was before the game started.
bool terminal_as_found(const Session &s);
// The game's own thread waits for input (a key, a line) rather than drawing,
// flying a ball or playing a cue. Linux only.
bool waiting_for_input(const Session &s);
// Waits for the game to end and returns its wait status (-1 on timeout).
int finish(Session &s, double seconds = 20);
void stop(Session &s); // ends the game if still running; harmless when repeated
// Chooses Exit at the prompt and expects exit status 0; the seconds it took.
double exit_through_option_3(Session &s);

// The game run with standard input read from the bytes; what it printed.
struct ScriptedRun {
    int status; // wait status
    std::string out;
};
// closed_fd: started without that descriptor (0, 1 or 2) open. through_pipe:
// the bytes come through a pipe, written as the game reads, not from a file.
ScriptedRun run_with_input(const std::string &bytes, double seconds = 30, int closed_fd = -1,
                           bool through_pipe = false);

// ---- Expected texts ---------------------------------------------------------

std::string crlf(const std::string &text); // each "\n" as the terminal shows it
// Checks every title banner in the text (20 lines: 8 of 48 characters of the
// letter-art set, an empty line, 11 of 41) and replaces each with "<banner>"
// and its line end. Fails the test on a malformed banner.
std::string mark_banners(const std::string &text, const std::string &eol);
std::string silent_cue(); // what a cue prints here: the library's line, if no device
extern const char *const OPTIONS_PROMPT;
std::string options_block(int highscore);
extern const char *const REJECTED_NOTICE;
extern const char *const INSTRUCTIONS;
std::string level_lines(int level, int wind);
extern const char *const LEVEL_STARTED; // the last of a level's lines
std::string report(int score, bool new_high_score, int highscore);
extern const char *const REPORT_END;
extern const char *const CONNECTION_LOST;
