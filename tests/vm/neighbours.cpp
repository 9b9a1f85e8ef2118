// A program on tonex_lib that lives with processes of its own, for the
// virtual machine's tests: it holds a note (midi_start, note 60) and then
//     neighbours wait-all       forks a child that exits with 7 and waits for
//                               every child it has, until wait() says none is left
//     neighbours sigchld        forks such a child with a SIGCHLD handler that
//                               reaps every child that ends, and waits for it
//     neighbours fork-no-exec   forks a child that does not exec but lives on
//                               (until its standard input ends) and ends at once,
//                               its output still open
// Each writes what it saw, a line at a time: "reaped STATUS" for a child
// reaped, "none left: ERRNO" when wait() found no more, "child PID"; and
// "children N", how many processes still have it as their parent. Then the
// note is ended and the output closed after a second.
#include "tonex_lib.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

static void say(const char *format, int value) {
    printf(format, value);
    printf("\n");
    fflush(stdout);
}

static pid_t child_that_exits_with_7() {
    pid_t child = fork();
    if (child == 0)
        _exit(7);
    return child;
}

static void wait_for_every_child() {
    child_that_exits_with_7();
    int status;
    pid_t pid;
    while ((pid = wait(&status)) > 0)
        say("reaped %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    say(errno == ECHILD ? "none left: ECHILD" : "none left: errno %d", errno);
}

static volatile sig_atomic_t reaped = 0, reaped_status = -1;

static void reap_every_child(int) {
    int saved = errno, status;
    while (waitpid(-1, &status, WNOHANG) > 0) {
        reaped = reaped + 1;
        reaped_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    errno = saved;
}

static void reap_in_a_handler() {
    struct sigaction action = {};
    action.sa_handler = reap_every_child;
    action.sa_flags = SA_RESTART;
    sigaction(SIGCHLD, &action, nullptr);
    child_that_exits_with_7();
    while (reaped == 0)
        usleep(10000);
    pause(1000); // anything else that ended meanwhile is reaped too
    for (int i = 0; i < reaped; i++)
        say("reaped %d", reaped_status);
}

// The parent ends with its output open; the child lives on until its
// standard input ends.
static void fork_without_exec() {
    pid_t child = fork();
    if (child == 0) {
        while (getchar() != EOF) {
        }
        _exit(0);
    }
    say("child %d", child);
    _exit(0);
}

// The processes whose parent is this one, from /proc.
static int children() {
    int count = 0;
    DIR *proc = opendir("/proc");
    while (dirent *entry = proc ? readdir(proc) : nullptr) {
        std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE *stat = fopen(path.c_str(), "r");
        if (!stat)
            continue;
        int parent = 0;
        // pid (comm) state ppid: comm may hold spaces, so from its last ')'.
        char text[512];
        size_t got = fread(text, 1, sizeof text - 1, stat);
        fclose(stat);
        text[got] = '\0';
        const char *after = strrchr(text, ')');
        if (after && sscanf(after, ") %*c %d", &parent) == 1 && parent == getpid())
            count++;
    }
    if (proc)
        closedir(proc);
    return count;
}

int main(int argc, char **argv) {
    const char *mode = argc == 2 ? argv[1] : "";
    void (*neighbour)() = strcmp(mode, "wait-all") == 0       ? wait_for_every_child
                          : strcmp(mode, "sigchld") == 0      ? reap_in_a_handler
                          : strcmp(mode, "fork-no-exec") == 0 ? fork_without_exec
                                                              : nullptr;
    if (!neighbour) {
        fprintf(stderr, "usage: %s wait-all|sigchld|fork-no-exec\n", argv[0]);
        return 2;
    }
    midi_start();
    midi_note(60, 1, 64);
    neighbour();
    say("children %d", children());
    pause(1000);
    midi_note(60, 1, 0);
    midi_close();
    return 0;
}
