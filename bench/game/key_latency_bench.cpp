// The game's key stream while a game waits for a key: what the wait costs the
// processor, and how long a key takes from being typed to the frame that shows
// its move, typed into the game window and into the terminal. The terminal is
// also measured through its own read alone, as the game read it before the
// window's keys joined the stream. Keys reach the window through the X server
// with the pointer over it (the virtual display has no window manager); the
// terminal's keys are the bytes of an arrow key written into standard input.
//
// The game's source is compiled in without its main, as in its tests.
#define BASTIONA_GAME_WITHOUT_MAIN
#include "assignment.cpp"

#include "bench_util.h"
#include "x_input.h"

#include <X11/Xlib.h>

#include <atomic>
#include <random>
#include <sys/resource.h>
#include <thread>

namespace {

int terminal_input = -1; // our end of the pipe that is the game's standard input

void make_stdin_a_pipe() {
    int ends[2];
    if (pipe(ends) != 0)
        abort();
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    terminal_input = ends[1];
}

enum Source { WINDOW, TERMINAL };

// Types Up or Down into the source; the time it was typed.
double type_arrow(Source source, bool up) {
    double typed = now_ms();
    if (source == WINDOW)
        tap_key(up ? XK_Up : XK_Down);
    else if (write(terminal_input, up ? "\x1b[A" : "\x1b[B", 3) != 3)
        abort();
    return typed;
}

// The level loop's turn, as PlayGame takes it, until a key has moved the
// cannon; then the frame that shows the move. The time that frame was shown.
double play_until_moved(coordinates *cannon, coordinates *ball) {
    double y = cannon->Y;
    while (cannon->Y == y) {
        RenderScreen(cannon, ball, 50);
        CheckKeyboardInputs(cannon, ball, 50);
    }
    RenderScreen(cannon, ball, 50);
    return now_ms();
}

// Milliseconds from each key typed (at a random moment, 2 to 10 ms after the
// last frame) to the frame that shows its move.
std::vector<double> key_to_frame(Source source, int keys) {
    coordinates cannon = {20, 430, START_ANGLE}, ball;
    UpdateCannonCoordinates(&cannon, &ball, 50);
    std::atomic<int> shown{0};
    std::atomic<double> typed{0};
    std::thread typist([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> wait_us(2000, 10000);
        for (int k = 0; k < keys; k++) {
            while (shown.load() < k)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(wait_us(random)));
            typed = type_arrow(source, k % 2 == 0);
        }
    });
    std::vector<double> latencies;
    for (int k = 0; k < keys; k++) {
        double frame = play_until_moved(&cannon, &ball);
        latencies.push_back(frame - typed.load());
        shown = k + 1;
    }
    typist.join();
    return latencies;
}

double cpu_seconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of one core the whole process (Allegro's threads included) uses
// while a game waits the given seconds for a key.
double waiting_cpu_percent(double seconds) {
    coordinates cannon = {20, 430, START_ANGLE}, ball;
    UpdateCannonCoordinates(&cannon, &ball, 50);
    RenderScreen(&cannon, &ball, 50);
    std::thread typist([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        type_arrow(TERMINAL, true);
    });
    double cpu = cpu_seconds(), start = now_ms();
    play_until_moved(&cannon, &ball);
    double used = cpu_seconds() - cpu, wall = (now_ms() - start) / 1000;
    typist.join();
    return 100 * used / wall;
}

void print_latencies(const char *what, const std::vector<double> &ms) {
    printf("  %s: median %.2f ms, p99 %.2f ms, max %.2f ms\n", what, median(ms),
           percentile(ms, 0.99), percentile(ms, 1));
}

} // namespace

int main() {
    XInitThreads(); // the typist's X connection lives on a thread of its own
    make_stdin_a_pipe();
    initwindow(ScreenWidth, ScreenHeight);
    key_stream_open_window();
    LoadLevel(1);
    if (!pointer_to(320, 240)) {
        printf("key latency: no window to type into\n");
        return 1;
    }
    const int keys = 300;
    const double wait = 5;
    double merged_cpu = waiting_cpu_percent(wait);
    std::vector<double> window = key_to_frame(WINDOW, keys);
    std::vector<double> terminal = key_to_frame(TERMINAL, keys);
    key_stream_close_window(); // the terminal alone, as the game read it before
    double alone_cpu = waiting_cpu_percent(wait);
    std::vector<double> terminal_alone = key_to_frame(TERMINAL, keys);

    printf("key stream while a game waits for a key (%d keys each, %.0f s waits):\n", keys, wait);
    printf("  waiting: %.2f %% of a core with the window's keys in the stream (target <= 1 %%), "
           "%.2f %% with the terminal alone\n",
           merged_cpu, alone_cpu);
    print_latencies("window key to the frame showing its move (target p99 <= 15 ms)", window);
    print_latencies("terminal key to that frame, both windows read", terminal);
    print_latencies("terminal key to that frame, the terminal alone", terminal_alone);
    closegraph();
    return 0;
}
