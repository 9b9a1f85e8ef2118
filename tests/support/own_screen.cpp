// Runs a test program on an X server of its own: the screen the libraries'
// windows go to, as the shared virtual display would be, but the test's alone,
// so that tests that open windows need not take turns on one screen (with no
// window manager there, their windows would cover each other). The server is
// started on a free display number, the program runs with DISPLAY naming it,
// and the server goes when the program has ended. A program only asked for its
// list of tests needs no screen.
// Usage: own_screen PROGRAM [ARGS...]     (the program's status, or its signal)
#include "private_display.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static bool only_listing(int argc, char **argv) {
    for (int i = 2; i < argc; i++)
        if (strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

// The program's own end: its status, or the signal it died of, sent again to
// this process with the default action, so that CTest sees the same.
static int end_as(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    if (only_listing(argc, argv)) {
        execvp(argv[1], argv + 1);
        perror(argv[1]);
        return 127;
    }
    // The shared display's size and settings (scripts/virtual-display.sh).
    PrivateDisplay display = start_private_display("1024x768x24");
    if (display.pid <= 0) {
        fprintf(stderr, "own_screen: no X server could be started\n");
        return 1;
    }
    pid_t parent = getpid();
    pid_t program = fork();
    if (program == 0) {
        // Ended with this process, as the server is, when a time limit ends it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        setenv("DISPLAY", display.name.c_str(), 1);
        execvp(argv[1], argv + 1);
        perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    while (program > 0 && waitpid(program, &status, 0) < 0) {
    }
    kill_private_display(display);
    return program > 0 ? end_as(status) : 1;
}
