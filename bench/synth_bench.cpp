// The start of the synthesizer tonex_lib starts on Linux when Midi Through has
// no reader: FluidSynth with its shell on a pipe, from the spawn until its
// prompt (everything running), with the library's options but FluidSynth's
// file driver, since these machines have no sound device. The reference is
// the same program doing nothing (--version), started the same way: the cost
// of starting the process and loading its libraries.
#include "bench_util.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

static const char *const kSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

// Milliseconds from the spawn until the program has written `until` (or has
// ended, with until empty), or -1 when it cannot be started.
static double time_start(std::vector<std::string> command, const std::string &until) {
    int shell[2], said[2];
    if (pipe2(shell, O_CLOEXEC) != 0 || pipe2(said, O_CLOEXEC) != 0)
        return -1;
    std::vector<char *> arguments;
    for (std::string &argument : command)
        arguments.push_back(&argument[0]);
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, shell[0], 0);
    posix_spawn_file_actions_adddup2(&actions, said[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double started = now_ms();
    pid_t pid = 0;
    int err = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(shell[0]);
    close(said[1]);
    std::string text;
    char chunk[256];
    ssize_t got = 0;
    while (err == 0 && (until.empty() || text.find(until) == std::string::npos) &&
           (got = read(said[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, (size_t)got);
    double elapsed = now_ms() - started;
    close(shell[1]); // the shell's end: the synthesizer quits
    close(said[0]);
    if (err == 0)
        waitpid(pid, nullptr, 0);
    return err == 0 ? elapsed : -1;
}

static void report(const char *what, const std::vector<std::string> &command,
                   const std::string &until, int runs) {
    std::vector<double> elapsed;
    for (int i = 0; i < runs; i++) {
        double ms = time_start(command, until);
        if (ms < 0) {
            printf("%s: cannot be started (no fluidsynth?)\n", what);
            return;
        }
        elapsed.push_back(ms);
    }
    printf("%s x %d: median %.0f ms, min %.0f ms, max %.0f ms\n", what, runs, median(elapsed),
           percentile(elapsed, 0), percentile(elapsed, 1));
}

int main() {
    const int runs = 10;
    report("fluidsynth --version (the process alone)", {"fluidsynth", "--version"}, "", runs);
    report("synthesizer start to its prompt (file driver; target <= 300 ms)",
           {"fluidsynth", "-q", "-a", "file", "-o", "audio.file.name=/dev/null", "-m", "alsa_seq",
            "-o", "midi.autoconnect=0", kSoundfont},
           "\n> ", runs);
    return 0;
}
