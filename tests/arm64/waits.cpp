// Waits on its main thread as the suite's programs wait, in the way its one
// argument names, until it is ended; says "ready" on standard output first.
// Standard input must stay open and empty. For check_waits.sh, which judges
// the waits as the suite does, on this machine and on arm64.
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

// Longer than the check looks at any one wait.
const int WAIT_LIMIT_S = 60;

// The game's key and line reads.
static void read_input() {
    char byte;
    if (read(STDIN_FILENO, &byte, 1) < 0)
        perror("read");
}

// The game's key stream, looking at the terminal and the window by turns.
static void poll_input_with_limit() {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, WAIT_LIMIT_S * 1000);
}

// Xlib waiting for the X server's reply.
static void poll_input_for_good() {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, -1);
}

// pausefor: Allegro's al_rest sleeps in nanosleep.
static void sleep_a_while() {
    struct timespec time = {WAIT_LIMIT_S, 0};
    nanosleep(&time, nullptr);
}

// wait_for_event: Allegro's al_wait_for_event waits on a condition.
static void wait_on_condition() {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t never_signalled = PTHREAD_COND_INITIALIZER;
    pthread_mutex_lock(&lock);
    pthread_cond_wait(&never_signalled, &lock);
}

namespace {
struct Wait {
    const char *name;
    void (*make)();
};
} // namespace

static const Wait WAITS[] = {
    {"read", read_input},     {"poll-limit", poll_input_with_limit}, {"poll", poll_input_for_good},
    {"sleep", sleep_a_while}, {"condition", wait_on_condition},
};

int main(int argc, char **argv) {
    for (const Wait &wait : WAITS)
        if (argc == 2 && strcmp(argv[1], wait.name) == 0) {
            puts("ready");
            fflush(stdout);
            wait.make();
            return 0;
        }
    fprintf(stderr, "usage: waits read|poll-limit|poll|sleep|condition\n");
    return 2;
}
