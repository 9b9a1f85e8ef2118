#include "private_display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateDisplay start_private_display(const char *screen, ServerReset reset) {
    PrivateDisplay display;
    int ready[2];
    if (pipe(ready) != 0)
        return display;
    // The server picks a free number and writes it to this pipe once it listens.
    std::string fd = std::to_string(ready[1]);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Gone with the test, also when it is killed for running out of time.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        close(ready[0]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        // -noreset: a server left with no client resets itself, and refuses
        // the connections that come while it does.
        const char *never_reset = reset == RESET_NEVER ? "-noreset" : nullptr; // else the list ends
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
               never_reset, (char *)nullptr);
        _exit(127);
    }
    close(ready[1]);
    // The number comes with a line end, perhaps in a write of its own; the
    // server gives up if the pipe is closed before it is all written.
    std::string number;
    struct pollfd answer = {ready[0], POLLIN, 0};
    char byte;
    while (pid > 0 && number.find('\n') == std::string::npos && poll(&answer, 1, 30000) > 0 &&
           read(ready[0], &byte, 1) == 1)
        number += byte;
    close(ready[0]);
    if (number.find('\n') == std::string::npos) { // the server did not start in time
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return display;
    }
    display.pid = pid;
    display.name = ":" + std::to_string(atoi(number.c_str()));
    return display;
}

// A server's lock file names its process; one whose process is gone is taken
// by the next server that starts. The test's own process in it keeps the
// number from other tests' servers for as long as the test runs, so that a
// display taken away stays away.
static void keep_display_number(const std::string &name) {
    std::string lock = "/tmp/.X" + name.substr(1) + "-lock";
    FILE *file = fopen(lock.c_str(), "w");
    if (!file)
        return;
    fprintf(file, "%10d\n", (int)getpid());
    fclose(file);
}

void kill_private_display(PrivateDisplay &display) {
    if (display.pid <= 0)
        return;
    kill(display.pid, SIGKILL);
    waitpid(display.pid, nullptr, 0);
    keep_display_number(display.name);
    display.pid = -1;
}
