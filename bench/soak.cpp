// The soak run: the real game under hostile conditions, again and again, and
// one table at the end. Run through scripts/soak.sh, which builds first,
// provides an X display and writes the table into docs/soak.md. Each row
// repeats one kind of trouble and counts how the game came through it:
// signals at random moments, a flood of random keys during play, random option
// lines, the X server killed during play, memory over many window, MIDI and
// game cycles, and a long fuzz run of the sound-file reader. Like the
// benchmarks it prints figures and asserts nothing.
//
// The game is driven with the tests' own harness (tests/support/session.h),
// with the texts it expects from there too.
//     soak [--runs N] [--fuzz-seconds S] [--seed N]
#include "bench_util.h"
#include "desktop.h"
#include "private_display.h"
#include "session.h"
#include "winning_game.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <random>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::mt19937 random_source;

int random_below(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random_source);
}

void sleep_at_random(double most_seconds) {
    std::uniform_real_distribution<double> seconds(0, most_seconds);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds(random_source)));
}

// Every signal whose default action ends the program and that a user, a shell
// or the system may send it; faults raised by the program itself are left to
// the sanitizer build.
const int ENDING_SIGNALS[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGABRT, SIGPWR};

struct Row {
    std::string sweep, amount, outcome;
};

// Waits for the options prompt in line mode, and types the option.
bool choose_at_prompt(Session &s, const std::string &option) {
    if (!wait_for(s, OPTIONS_PROMPT) || !wait_echo(s, true))
        return false;
    type(s, option);
    return true;
}

bool play_until_level_one(Session &s) {
    return choose_at_prompt(s, "1\n") && wait_for(s, LEVEL_STARTED);
}

// A random part of level 1's winning aim: the cannon moving, or a ball in the
// air for up to a second.
std::string part_of_a_shot(const Session &s) {
    std::string shot = winning_shot(1, announced_wind(s.shown));
    return shot.substr(0, random_below((int)shot.size() + 1));
}

int ended_by(int status) {
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// ---- Rows of the table --------------------------------------------------------------

Row signals_at_random_moments(int runs) {
    int restored = 0, ended_by_it = 0;
    for (int run = 0; run < runs; run++) {
        std::vector<int> signals(std::begin(ENDING_SIGNALS), std::end(ENDING_SIGNALS));
        signals.push_back(SIGRTMIN);
        signals.push_back(SIGRTMAX);
        int number = signals[random_below((int)signals.size())];
        Session s = start_game();
        if (random_below(2) == 0) { // at any moment of the menu: banner, cue, prompt
            sleep_at_random(3);
        } else { // during play: aiming, or a ball in flight and its cue
            play_until_level_one(s);
            type(s, part_of_a_shot(s));
            sleep_at_random(2.5);
        }
        kill(s.pid, number);
        int status = finish(s);
        restored += status != -1 && terminal_as_found(s);
        ended_by_it += status != -1 && ended_by(status) == number;
    }
    return {"signals at random moments", std::to_string(runs) + " runs",
            std::to_string(restored) + " restored, " + std::to_string(ended_by_it) +
                " ended by their signal"};
}

// Fires one ball at a time, each once the last one's flight and cue are over,
// until the end-of-game report waits for a key.
bool shoot_until_the_report(Session &s) {
    for (int shot = 0; shot < 20; shot++) {
        size_t before = s.shown.size();
        type(s, " ");
        double deadline = now_ms() + 30000;
        while (now_ms() < deadline) {
            if (wait_for(s, REPORT_END, 0.05))
                return true;
            bool fired = s.shown.find("Remaining Ammunition: ", before) != std::string::npos;
            if (fired && waiting_for_input(s))
                break;
        }
    }
    return false;
}

// Writes every byte of the flood while the game reads and shows; false if it
// stopped reading.
bool type_flood(Session &s, const std::string &flood, double seconds) {
    size_t written = 0;
    double deadline = now_ms() + seconds * 1000;
    while (written < flood.size() && now_ms() < deadline) {
        struct pollfd ready = {s.master, POLLOUT, 0};
        take_output(s, 0);
        if (poll(&ready, 1, 1000) <= 0)
            continue;
        ssize_t n =
            write(s.master, flood.data() + written, std::min<size_t>(1024, flood.size() - written));
        if (n > 0)
            written += n;
        else if (n < 0 && errno != EAGAIN)
            return false;
    }
    return written == flood.size();
}

Row key_flood(int size) {
    // Random bytes in play, without Space (which would end the level) and the
    // terminal's own control characters (Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-Q, Ctrl-S).
    const std::string reserved = "\x03\x1c\x1a\x11\x13 ";
    std::string flood;
    while ((int)flood.size() < size) {
        char byte = (char)random_below(256);
        if (reserved.find(byte) == std::string::npos)
            flood += byte;
    }
    Session s = start_game();
    if (!play_until_level_one(s))
        return {"key flood", std::to_string(size) + " bytes", "the game did not start"};
    double started = now_ms();
    if (!type_flood(s, flood, 600))
        return {"key flood", std::to_string(size) + " bytes", "FAILED: the game stopped reading"};
    double flood_seconds = (now_ms() - started) / 1000;
    // Then an ordinary end: shots until the game is over, the report, Exit.
    bool ended = false;
    if (shoot_until_the_report(s)) {
        type(s, "x");
        int status = choose_at_prompt(s, "3\n") ? finish(s) : -1;
        ended = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    char outcome[256];
    snprintf(outcome, sizeof outcome,
             "taken in play in %.0f s; then shots, the report and Exit: %s, terminal %s",
             flood_seconds, ended ? "exit 0" : "FAILED",
             terminal_as_found(s) ? "restored" : "NOT restored");
    return {"key flood", std::to_string(size) + " bytes", outcome};
}

bool is_space(char c) {
    return strchr(" \t\n\r\v\f", c) != nullptr && c != '\0';
}

// How many answers the menu gives a line, by its rules: a whole number outside
// 1 to 3 is answered and the next token read, anything else is answered and
// the rest of the line dropped; only the first 4096 bytes of a line are held.
// -1 when the line holds an option, which would start a game or end the program.
int answers_to_line(const std::string &line) {
    const size_t held = std::min<size_t>(line.size(), 4096);
    bool cut_mid_token = line.size() > 4096 && !is_space(line[4096]);
    int answers = 0;
    for (size_t at = 0; at < held;) {
        while (at < held && is_space(line[at]))
            at++;
        if (at == held)
            break;
        size_t end = at;
        while (end < held && !is_space(line[end]))
            end++;
        std::string token = line.substr(at, end - at);
        bool whole = !(cut_mid_token && end == held);
        bool number = std::regex_match(token, std::regex("[+-]?[0-9]{1,10}"));
        long long value = number ? atoll(token.c_str()) : 0;
        if (!number || !whole || value < INT32_MIN || value > INT32_MAX)
            return answers + 1;
        if (value >= 1 && value <= 3)
            return -1;
        answers++;
        at = end;
    }
    return answers;
}

std::string random_bytes(size_t count) {
    std::string bytes;
    for (size_t i = 0; i < count; i++)
        bytes += (char)random_below(256);
    return bytes;
}

Row option_lines(int count, int long_lines) {
    // Random bytes per line, NUL included; a few lines of megabytes. A line that
    // holds an option (1 to 3) is left out: it would start a game.
    std::vector<std::string> lines;
    long expected = 0;
    while ((int)lines.size() < count) {
        std::string line;
        if ((int)lines.size() < long_lines) {
            std::string block = random_bytes(64);
            for (int i = 16000 + random_below(112000); i > 0; i--)
                line += block;
        } else {
            line = random_bytes(random_below(60));
        }
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        int answers = answers_to_line(line);
        if (answers >= 0) {
            lines.push_back(line);
            expected += answers;
        }
    }
    std::shuffle(lines.begin(), lines.end(), random_source);
    std::string input;
    for (const std::string &line : lines)
        input += line + "\n";
    double started = now_ms();
    ScriptedRun run = run_with_input(input, 600, -1, true);
    long answers = 0;
    for (size_t at = 0; (at = run.out.find(REJECTED_NOTICE, at)) != std::string::npos; at++)
        answers++;
    char amount[128], outcome[256];
    snprintf(amount, sizeof amount, "%d lines (%.0f MB; %d of 1-8 MB)", count, input.size() / 1e6,
             long_lines);
    snprintf(outcome, sizeof outcome, "%ld answers of %ld expected, exit %d, %.1f s", answers,
             expected, WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1,
             (now_ms() - started) / 1000);
    return {"option lines", amount, outcome};
}

Row x_server_loss(int runs) {
    int clean = 0;
    for (int run = 0; run < runs; run++) {
        PrivateDisplay display = start_private_display();
        GameStart how;
        how.display = display.name;
        Session s = start_game(how);
        if (play_until_level_one(s)) {
            type(s, part_of_a_shot(s));
            sleep_at_random(2.5); // aiming, in flight, the hit cue, level 2
        }
        kill_private_display(display);
        int status = finish(s);
        take_output(s, 100);
        clean += status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 1 &&
                 terminal_as_found(s) && s.shown.find(crlf(CONNECTION_LOST)) != std::string::npos;
    }
    return {"X server loss", std::to_string(runs) + " runs",
            std::to_string(clean) + " clean endings (status 1, terminal restored)"};
}

Row cycles(const char *sweep, const char *what, int count) {
    std::string out = output_of({SOAK_CYCLES, what, std::to_string(count)});
    std::smatch found;
    if (!std::regex_search(out, found,
                           std::regex("resident (\\d+) -> (\\d+) kB, ([-\\d.]+) kB per cycle")))
        return {sweep, std::to_string(count) + " cycles", "FAILED: " + out};
    long grew = atol(found[2].str().c_str()) - atol(found[1].str().c_str());
    char outcome[128];
    snprintf(outcome, sizeof outcome, "%ld kB in all, %.1f kB per cycle", grew,
             atof(found[3].str().c_str()));
    return {sweep, std::to_string(count) + " cycles", outcome};
}

long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

Row games_in_one_process(int count) {
    // Each game: Play Game, three misses, a key for the report; resident memory
    // read at the menu after the second game and after the last.
    Session s = start_game();
    long second = -1, last = -1;
    for (int games = 0; wait_for(s, OPTIONS_PROMPT) && wait_echo(s, true); games++) {
        long resident = resident_kb(s.pid);
        if (games == 2)
            second = resident;
        if (games == count) {
            last = resident;
            break;
        }
        type(s, "1\n");
        if (!wait_for(s, LEVEL_STARTED))
            break;
        type(s, "   "); // the start aim hits the wall with any wind: three misses
        if (!wait_for(s, REPORT_END, 60))
            break;
        type(s, "x");
    }
    if (second < 0 || last < 0)
        return {"games in one process (RSS growth)", std::to_string(count) + " games",
                "FAILED: the game did not come back to the menu"};
    char outcome[128];
    snprintf(outcome, sizeof outcome, "%ld kB from game 2 to %d, %.0f kB per game", last - second,
             count, (last - second) / (double)(count - 2));
    return {"games in one process (RSS growth)", std::to_string(count) + " games", outcome};
}

Row long_fuzz(int seconds) {
    std::string log = output_of({"bash", "-c",
                                 "bash scripts/fuzz.sh long " + std::to_string(seconds) +
                                     " 2>&1; echo \"exit status $?\""});
    std::string inputs = "?";
    std::smatch found;
    for (auto at = log.cbegin(); std::regex_search(
             at, log.cend(), found, std::regex("number_of_executed_units:\\s*(\\d+)"));
         at = found.suffix().first)
        inputs = found[1];
    bool clean = log.find("exit status 0") != std::string::npos;
    return {"long fuzz", inputs + " inputs (" + std::to_string(seconds) + " s)",
            clean ? "0 crashes" : "1 crash (input kept in build-fuzz/)"};
}

} // namespace

int main(int argc, char **argv) {
    int runs = 40, fuzz_seconds = 120;
    unsigned seed = std::random_device()();
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        int value = atoi(argv[i + 1]);
        if (option == "--runs")
            runs = value;
        else if (option == "--fuzz-seconds")
            fuzz_seconds = value;
        else if (option == "--seed")
            seed = (unsigned)value;
    }
    random_source.seed(seed);
    double started = now_ms();
    std::vector<Row> rows;
    auto row = [&](const Row &r) {
        rows.push_back(r);
        fprintf(stderr, "%s: %s: %s\n", r.sweep.c_str(), r.amount.c_str(), r.outcome.c_str());
    };
    row(signals_at_random_moments(runs));
    row(key_flood(100000));
    row(option_lines(10000, 4));
    row(x_server_loss(runs / 2));
    row(cycles("window cycles (RSS growth)", "window", 300));
    row(cycles("window cycles with text and input (RSS growth)", "input", 300));
    row(cycles("MIDI cycles (RSS growth)", "midi", 1000));
    row(games_in_one_process(10));
    row(long_fuzz(fuzz_seconds));

    printf("Soak run, seed %u, %.1f minutes:\n\n", seed, (now_ms() - started) / 60000);
    printf("| Sweep | Amount | Outcome |\n|---|---|---|\n");
    for (const Row &r : rows)
        printf("| %s | %s | %s |\n", r.sweep.c_str(), r.amount.c_str(), r.outcome.c_str());
    return 0;
}
