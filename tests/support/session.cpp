/*
 * Runs the game in child processes and collects what it shows. A terminal session starts in
 * fork_in_terminal, which returns a Session holding the child's pid and both terminal ends; the
 * waits then poll through take_output, which appends to shown, while wait_for moves searched past
 * each match. finish collects a child that ends by itself and stop kills one still running; both
 * then set pid to -1, so that it is not waited for twice. run_with_input does without a terminal
 * and feeds and drains the child in a single poll loop. The rest builds texts that tests compare
 * with the output.
 */
#include "session.h"
#include "system_call.h"

#include <gtest/gtest.h>
#include <portmidi.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A steady clock, so that deadlines do not move when the system time is changed.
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
    // An ignored signal stays ignored across exec, whereas a handler would be reset.
    if (how.ignored_signal)
        signal(how.ignored_signal, SIG_IGN);
    execl(GAME_BINARY, "bastiona", (char *)nullptr);
    _exit(127);
}

// Forks a child in a new terminal of 100 x 40, whose settings are read before
// the child can change them. The child runs in_child, which does not return;
// the parent gets the session.
static Session fork_in_terminal(const std::function<void()> &in_child) {
    Session s;
    struct winsize size = {40, 100, 0, 0};
    if (openpty(&s.master, &s.slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << strerror(errno);
        s.master = s.slave = -1;
        return s;
    }
    tcgetattr(s.slave, &s.initial);
    s.pid = fork();
    if (s.pid == 0) {
        // The child must not hold the master end, or the terminal would stay open after the parent
        // closes its own.
        close(s.master);
        // Makes the slave the controlling terminal of a new session and the child's standard
        // input, output and error, so that keys such as Ctrl-C can reach it as signals.
        if (login_tty(s.slave) != 0)
            _exit(126);
        in_child();
        _exit(127);
    }
    if (s.pid < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        s.pid = -1;
        stop(s);
        return s;
    }
    // Without this, the read loop in take_output would block once the terminal's output is
    // drained; now the read fails and ends the loop.
    fcntl(s.master, F_SETFL, O_NONBLOCK);
    return s;
}

Session start_game(const GameStart &how) {
    return fork_in_terminal([&] { exec_game(how); });
}

Session start_game(bool with_display) {
    GameStart how;
    how.with_display = with_display;
    return start_game(how);
}

Session start_shell() {
    return fork_in_terminal([] {
        no_core_files();
        setenv("PS1", "$ ", 1);
        unsetenv("ENV"); // no start-up file
        execlp("dash", "dash", "-i", (char *)nullptr);
    });
}

Session::Session(Session &&other) noexcept
    : pid(other.pid), master(other.master), slave(other.slave), initial(other.initial),
      shown(std::move(other.shown)), searched(other.searched) {
    // The moved-from session is still destroyed, and its destructor calls stop: left with these
    // values, it would kill the game and close the terminal under the new owner.
    other.pid = other.master = other.slave = -1;
}

Session::~Session() {
    stop(*this);
}

// The timeout covers only the wait for the first bytes: once some are ready, it takes all there is
// and returns without using up the rest.
void take_output(Session &s, int timeout_ms) {
    struct pollfd ready = {s.master, POLLIN, 0};
    if (s.master < 0 || poll(&ready, 1, timeout_ms) <= 0)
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
        // Searched before the deadline is checked, so text that is already in shown, or came with
        // the last read, still counts.
        size_t at = s.shown.find(wanted, s.searched);
        if (at != std::string::npos) {
            s.searched = at + wanted.size();
            return true;
        }
        if (seconds_now() > deadline || s.master < 0)
            return false;
        take_output(s, 50);
    }
}

void type(Session &s, const std::string &keys) {
    ASSERT_EQ(write(s.master, keys.data(), keys.size()), (ssize_t)keys.size());
}

tcflag_t local_flags(const Session &s) {
    struct termios settings = {};
    tcgetattr(s.slave, &settings);
    return settings.c_lflag;
}

bool terminal_as_found(const Session &s) {
    struct termios now = {};
    tcgetattr(s.slave, &now);
    const struct termios &found = s.initial;
    // Compared member by member, because padding bytes inside the struct may differ between equal
    // settings.
    return now.c_iflag == found.c_iflag && now.c_oflag == found.c_oflag &&
           now.c_cflag == found.c_cflag && now.c_lflag == found.c_lflag &&
           memcmp(now.c_cc, found.c_cc, sizeof now.c_cc) == 0;
}

bool waiting_for_input(const Session &s) {
    SystemCall call;
    return read_system_call("/proc/" + std::to_string(s.pid) + "/syscall", &call) &&
           waits_for_input(call);
}

bool wait_echo(Session &s, bool on, double seconds) {
    // With no terminal, local_flags would give 0, which looks like echo switched off.
    if (s.slave < 0)
        return false;
    double deadline = seconds_now() + seconds;
    while (((local_flags(s) & ECHO) != 0) != on) {
        if (seconds_now() > deadline)
            return false;
        // Reading while waiting keeps the terminal's buffer from filling up, which would block the
        // game before it changes the echo.
        take_output(s, 10);
    }
    return true;
}

// The wait status of the child, or -1 if it is still running at the deadline.
static int wait_until(pid_t pid, double deadline, Session *reading = nullptr) {
    int status;
    // waitpid gives 0 while the child runs. It is asked before the deadline is checked, so a child
    // that has already ended is collected even when the time is up.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (seconds_now() > deadline)
            return -1;
        if (reading)
            take_output(*reading, 50);
        else
            poll(nullptr, 0, 10);
    }
    return status;
}

int finish(Session &s, double seconds) {
    if (s.pid <= 0)
        return -1;
    int status = wait_until(s.pid, seconds_now() + seconds, &s);
    // On a timeout pid is kept, so that stop can still kill the child.
    if (status == -1)
        return -1;
    s.pid = -1;
    // Picks up what the game wrote just before it ended.
    take_output(s, 100);
    return status;
}

void stop(Session &s) {
    if (s.pid > 0) {
        kill(s.pid, SIGKILL);
        // Collects the killed child, which would otherwise remain as a zombie.
        waitpid(s.pid, nullptr, 0);
        s.pid = -1;
    }
    for (int *fd : {&s.master, &s.slave})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

double exit_through_option_3(Session &s) {
    EXPECT_TRUE(wait_echo(s, true));
    double asked = seconds_now();
    type(s, "3\n");
    int status = finish(s);
    // Includes the final take_output in finish, which can add up to 100 ms.
    double took = seconds_now() - asked;
    // A timeout fails here as well: -1 does not read as a normal exit.
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    return took;
}

// Standard input for a scripted run: a file holding the bytes, or a pipe whose
// write end (*writer) the caller feeds. -1 when neither could be made.
static int scripted_input(const std::string &bytes, bool through_pipe, int *writer) {
    *writer = -1;
    if (through_pipe) {
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        // A full pipe must not block the parent in write, since it also has to drain the game's
        // output.
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        // Closed on exec, so that the game does not hold the write end of its own input and can
        // see it end.
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        *writer = ends[1];
        return ends[0];
    }
    FILE *file = tmpfile();
    if (!file)
        return -1;
    fwrite(bytes.data(), 1, bytes.size(), file);
    // The bytes must leave the stdio buffer before the game reads through the descriptor.
    fflush(file);
    // The temporary file has no other owner after fclose; the duplicate keeps it alive.
    int fd = dup(fileno(file));
    fclose(file);
    // The duplicate shares its position with the original, which writing left at the end.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

ScriptedRun run_with_input(const std::string &bytes, double seconds, int closed_fd,
                           bool through_pipe) {
    ScriptedRun run = {-1, ""};
    int writer, out[2];
    int input = scripted_input(bytes, through_pipe, &writer);
    if (input < 0 || pipe(out) != 0) {
        ADD_FAILURE() << "the game's input or output: " << strerror(errno);
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        // Closed after the dup2 calls, which would otherwise open descriptor 0 or 1 again.
        if (closed_fd >= 0)
            close(closed_fd);
        exec_game(GameStart());
    }
    // While the parent held this write end, reading the output would never reach its end.
    close(out[1]);
    close(input);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << strerror(errno);
        close(out[0]);
        return run;
    }
    // The output is read while the input is written, so that neither pipe
    // fills up and holds the other.
    double deadline = seconds_now() + seconds;
    size_t written = 0;
    char buffer[65536];
    ssize_t n;
    while (seconds_now() < deadline) {
        // Closing the pipe after the last byte gives the game its end of input; with empty bytes
        // this happens on the first pass.
        if (writer >= 0 && written == bytes.size()) {
            close(writer);
            writer = -1;
        }
        // revents starts at 0, so the checks on the second entry are false when only the first is
        // polled.
        struct pollfd ready[2] = {{out[0], POLLIN, 0}, {writer, POLLOUT, 0}};
        if (poll(ready, writer >= 0 ? 2 : 1, 100) <= 0)
            continue;
        // The reading end has gone, so the remaining bytes are dropped and only output is
        // collected from here on.
        if (ready[1].revents & (POLLERR | POLLHUP)) {
            close(writer);
            writer = -1;
        } else if ((ready[1].revents & POLLOUT) &&
                   (n = write(writer, bytes.data() + written, bytes.size() - written)) > 0) {
            written += n;
        }
        // Any event leads to a read, a hang-up included: output still in the pipe comes first,
        // then 0 ends the loop.
        if (ready[0].revents) {
            if ((n = read(out[0], buffer, sizeof buffer)) <= 0)
                break;
            run.out.append(buffer, n);
        }
    }
    if (writer >= 0)
        close(writer);
    close(out[0]);
    // The output can end slightly before the process does; the wait uses what is left of the same
    // time limit.
    run.status = wait_until(pid, deadline);
    if (run.status == -1) { // still running: the wait status shows the kill
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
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
    // An empty line passes for width 0, as it has no character outside the set.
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
    // Later banners are found as exact copies of the first, so one that differs stays in the text
    // and shows up in the comparison.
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
    // Built from the library's own answer, so the expected text follows whatever device 0 does on
    // the machine running the test.
    return result == pmNoError ? "" : "error: " + std::string(Pm_GetErrorText(result)) + " \n";
}

// The extern declaration in session.h gives this constant external linkage; a const pointer would
// otherwise be local to this file.
const char *const OPTIONS_PROMPT = "Select an option by entering a number: ";

std::string options_block(int highscore) {
    return "Highscore: " + std::to_string(highscore) +
           "\nOptions:        | 1. Play Game\n2. Instructions | 3. Exit\n" + OPTIONS_PROMPT;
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

// Kept apart from level_lines so that it can also be used alone, for instance to wait until all of
// a level's lines have been shown.
const char *const LEVEL_STARTED = "Remaining Ammunition: 3\n";

std::string level_lines(int level, int wind) {
    return "Level " + std::to_string(level) + " started!\nWind direction: " + std::to_string(wind) +
           "ms\n" + LEVEL_STARTED;
}

const char *const REPORT_END = "\nPress any key to continue.\n\n";

// REPORT_END begins with a line end, which leaves an empty line after the high score.
std::string report(int score, bool new_high_score, int highscore) {
    return "\n\nGame Over. \nYour score is: " + std::to_string(score) + "\n" +
           (new_high_score ? "A new high score!\n" : "") +
           "\nThe high score is: " + std::to_string(highscore) + "\n" + REPORT_END;
}

const char *const CONNECTION_LOST = "\nThe connection to the X server was lost\n";
