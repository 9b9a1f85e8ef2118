// Prints the system call a process's main thread is in, by the names of this
// machine's own table, for scripts that wait for a program to wait (which
// would otherwise need each machine's numbers): the name ("running" when in
// none, the number when the table has no name for it), then " input" when it
// is a wait for input as the game waits.
// Usage: system_call_of FILE   (/proc/PID/syscall, or a line in its format)
// Exit status 1 when FILE cannot be read (the process has gone) or holds no
// such line.
#include "system_call.h"

#include <cstdio>

int main(int argc, char **argv) {
    SystemCall call;
    if (argc != 2) {
        fprintf(stderr, "usage: system_call_of /proc/PID/syscall\n");
        return 2;
    }
    if (!read_system_call(argv[1], &call))
        return 1;
    printf("%s%s\n", call.name.c_str(), waits_for_input(call) ? " input" : "");
    return 0;
}
