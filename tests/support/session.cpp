#include "session.h"

#include <gtest/gtest.h>
#include <portmidi.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static double seconds_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

const char *game_path() {
    return GAME_BINARY;
}

static void no_core_files() {
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core); // SIGQUIT and the like would otherwise leave them
}

static void exec_game(const GameStart &how) {
    no_core_files();
    if (!how.with_display)
        unsetenv("DISPLAY");
    else if (!how.display.empty())
        setenv("DISPLAY", how.display.c_str(), 1);
    if (how.ignored_signal)
        signal(how.ignored_signal, SIG_IGN);
    execl(GAME_BINARY, "bastiona", (char *)nullptr);
    _exit(127);
}

// The settings of a new terminal, given to each one explicitly: read from the
// terminal after the fork, they could already be the program's.
static struct termios new_terminal_settings() {
    struct termios settings = {};
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &settings);
        close(master);
        close(slave);
    }
    return settings;
}

// Forks a child in a new terminal of 100 x 40; the parent gets the session.
static Session fork_in_terminal() {
    static struct termios settings = new_terminal_settings();
    Session s;
    s.found = settings.c_lflag;
    struct winsize size = {40, 100, 0, 0};
    s.pid = forkpty(&s.master, nullptr, &settings, &size);
    if (s.pid > 0) {
        fcntl(s.master, F_SETFL, O_NONBLOCK);
        s.slave = open(ptsname(s.master), O_RDWR | O_NOCTTY);
    }
    return s;
}

Session start_game(const GameStart &how) {
    Session s = fork_in_terminal();
    if (s.pid == 0)
        exec_game(how);
    return s;
}

Session start_game(bool with_display) {
    GameStart how;
    how.with_display = with_display;
    return start_game(how);
}

Session start_shell() {
    Session s = fork_in_terminal();
    if (s.pid == 0) {
        no_core_files();
        setenv("PS1", "$ ", 1);
        unsetenv("ENV"); // no start-up file
        execlp("dash", "dash", "-i", (char *)nullptr);
        _exit(127);
    }
    return s;
}

// Takes whatever the terminal has shown within the timeout.
static void read_some(Session &s, int timeout_ms) {
    struct pollfd ready = {s.master, POLLIN, 0};
    if (poll(&ready, 1, timeout_ms) <= 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(s.master, buffer, sizeof buffer)) > 0)
        s.shown.append(buffer, n);
}

bool wait_for(Session &s, const std::string &text, double seconds) {
    std::string wanted = crlf(text);
    double deadline = seconds_now() + seconds;
    for (;;) {
        size_t at = s.shown.find(wanted, s.searched);
        if (at != std::string::npos) {
            s.searched = at + wanted.size();
            return true;
        }
        if (seconds_now() > deadline)
            return false;
        read_some(s, 50);
    }
}

void type(Session &s, const std::string &keys) {
    ASSERT_EQ(write(s.master, keys.data(), keys.size()), (ssize_t)keys.size());
}

tcflag_t local_flags(const Session &s) {
    struct termios settings;
    tcgetattr(s.slave, &settings);
    return settings.c_lflag;
}

bool wait_echo(Session &s, bool on, double seconds) {
    double deadline = seconds_now() + seconds;
    while (((local_flags(s) & ECHO) != 0) != on) {
        if (seconds_now() > deadline)
            return false;
        read_some(s, 10);
    }
    return true;
}

int finish(Session &s, double seconds) {
    double deadline = seconds_now() + seconds;
    int status;
    while (waitpid(s.pid, &status, WNOHANG) == 0) {
        if (seconds_now() > deadline)
            return -1;
        read_some(s, 50);
    }
    s.pid = -1;
    read_some(s, 100);
    return status;
}

void stop(Session &s) {
    if (s.pid > 0) {
        kill(s.pid, SIGKILL);
        waitpid(s.pid, nullptr, 0);
        s.pid = -1;
    }
    close(s.master);
    close(s.slave);
}

double exit_through_option_3(Session &s) {
    EXPECT_TRUE(wait_echo(s, true));
    double asked = seconds_now();
    type(s, "3\n");
    int status = finish(s);
    double took = seconds_now() - asked;
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return took;
}

ScriptedRun run_with_input(const std::string &bytes, double seconds) {
    FILE *input = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), input);
    fflush(input);
    rewind(input);
    int out[2];
    if (pipe(out) != 0)
        abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(input), STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        exec_game(GameStart());
    }
    close(out[1]);
    fclose(input);
    ScriptedRun run = {-1, ""};
    double deadline = seconds_now() + seconds;
    char buffer[4096];
    ssize_t n;
    struct pollfd ready = {out[0], POLLIN, 0};
    while (seconds_now() < deadline) {
        if (poll(&ready, 1, 100) > 0) {
            if ((n = read(out[0], buffer, sizeof buffer)) <= 0)
                break;
            run.out.append(buffer, n);
        }
    }
    close(out[0]);
    if (seconds_now() >= deadline)
        kill(pid, SIGKILL); // still running: the wait status shows the kill
    waitpid(pid, &run.status, 0);
    return run;
}

// ---- Expected texts ---------------------------------------------------------

std::string crlf(const std::string &text) {
    std::string shown;
    for (char c : text)
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return shown;
}

static bool banner_line_ok(const std::string &line, size_t width) {
    return line.size() == width && line.find_first_not_of("dbPYXK8.'* ") == std::string::npos;
}

std::string mark_banners(const std::string &text, const std::string &eol) {
    // The banner is the first thing the program shows.
    std::string banner;
    size_t at = 0;
    for (int n = 0; n < 20; n++) {
        size_t end = text.find(eol, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the banner is cut short at line " << n + 1;
            return text;
        }
        std::string line = text.substr(at, end - at);
        size_t width = n < 8 ? 48 : n == 8 ? 0 : 41;
        EXPECT_TRUE(banner_line_ok(line, width))
            << "banner line " << n + 1 << " [" << line << "] should be " << width << " wide";
        at = end + eol.size();
    }
    banner = text.substr(0, at);
    std::string marked;
    size_t from = 0, found;
    while ((found = text.find(banner, from)) != std::string::npos) {
        marked += text.substr(from, found - from) + "<banner>" + eol;
        from = found + banner.size();
    }
    return marked + text.substr(from);
}

std::string silent_cue() {
    // What the game meets at every cue: the real PortMidi opening device 0.
    Pm_Initialize();
    PortMidiStream *stream = nullptr;
    PmError result = Pm_OpenOutput(&stream, 0, nullptr, 512, nullptr, nullptr, 0);
    if (result == pmNoError)
        Pm_Close(stream);
    Pm_Terminate();
    return result == pmNoError ? "" : "error: " + std::string(Pm_GetErrorText(result)) + " \n";
}

std::string options_block(int highscore) {
    return "Highscore: " + std::to_string(highscore) +
           "\nOptions:        | 1. Play Game\n2. Instructions | 3. Exit\n"
           "Select an option by entering a number: ";
}

const char *const REJECTED_NOTICE = "That is not an option: enter a whole number from 1 to 3.\n";

const char *const INSTRUCTIONS =
    "\n\nBiography: \n"
    "\nWelcome to Bastiona! Times are hard, resources are low and ammunition isn't cheap."
    " Using what little resources we have, we must destroy enemy forts by \ntargeting the "
    "structures weak point. Don't miss or its mission over. Good luck.\n"
    "\n-King Odrevan\n"
    "\nKeyboard Commands:\n"
    "Up & Down Arrow keys - Alter the hight of the cannon.\n"
    "Left & Right Arrow keys - Alter the angle of projection.\n"
    "Space - Fires the cannonball.\n"
    "\nPress any key to continue.\n\n";

std::string report(int score, bool new_high_score, int highscore) {
    return "\n\nGame Over. \nYour score is: " + std::to_string(score) + "\n" +
           (new_high_score ? "A new high score!\n" : "") +
           "\nThe high score is: " + std::to_string(highscore) +
           "\n\nPress any key to continue.\n\n";
}
