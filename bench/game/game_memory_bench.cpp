// Peak memory of a whole game: the real program, fed a scripted session that
// wins all three levels and exits, measured by the kernel's high-water mark of
// its resident set.
#include "winning_game.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Play Game, the three winning shots, a key for the report, then Exit. The
// whole session is written before the game starts: its winds are those of a
// program run afresh.
static std::string WinningSession() {
    std::vector<int> winds = fresh_program_winds(3);
    return "1\n" + winning_shot(1, winds[0]) + winning_shot(2, winds[1]) +
           winning_shot(3, winds[2]) + "x3\n";
}

int main() {
    FILE *script = tmpfile();
    std::string session = WinningSession();
    fwrite(session.data(), 1, session.size(), script);
    fflush(script);
    rewind(script);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(script), STDIN_FILENO);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execl(GAME_BINARY, "bastiona", (char *)nullptr);
        _exit(127);
    }
    int status;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    printf("whole game (won, 3 levels, then exit): peak resident memory %.1f MiB, exit status "
           "%d\n",
           usage.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
