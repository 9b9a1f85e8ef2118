// The start of the synthesizer tonex_lib starts on Linux when Midi Through has
// no reader: FluidSynth with its shell on a pipe, started as the library
// starts it, from the start until its prompt (everything running), with the
// library's options but FluidSynth's file driver, since these machines have
// no sound device. The reference is the same program doing nothing
// (--version), started the same way: the cost of starting the process and
// loading its libraries.
#include "bench_util.h"
#include "tonex_lib_synth_linux.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tonex_synth;

static const char *const kSoundfont = "/usr/share/sounds/sf2/default-GM.sf2";

// Milliseconds from the start until the program has shown its prompt (or has
// ended, when `prompt` is false), or -1 when it cannot be started.
static double time_start(const std::string &path, std::vector<std::string> command, bool prompt) {
    int shell[2], said[2];
    if (pipe2(shell, O_CLOEXEC) != 0 || pipe2(said, O_CLOEXEC) != 0)
        return -1;
    std::vector<char *> arguments;
    for (std::string &argument : command)
        arguments.push_back(&argument[0]);
    arguments.push_back(nullptr);
    double started = now_ms();
    pid_t pid = start_program(path.c_str(), arguments.data(), environ, shell[0], said[1]);
    close(shell[0]);
    close(said[1]);
    char tail[3];
    memcpy(tail, SAID_AT_FIRST, sizeof tail);
    char chunk[256];
    ssize_t got = 0;
    while (pid && !(prompt && prompt_shown(tail)) && (got = read(said[0], chunk, sizeof chunk)) > 0)
        note_said(tail, chunk, (size_t)got);
    double elapsed = now_ms() - started;
    close(shell[1]); // the shell's end: the synthesizer quits
    close(said[0]);
    if (pid)
        waitpid(pid, nullptr, 0);
    return pid ? elapsed : -1;
}

static void report(const char *what, const std::vector<std::string> &command, bool prompt,
                   int runs) {
    std::string path = find_program(command[0].c_str());
    std::vector<double> elapsed;
    for (int i = 0; i < runs && !path.empty(); i++) {
        double ms = time_start(path, command, prompt);
        if (ms < 0)
            break;
        elapsed.push_back(ms);
    }
    if ((int)elapsed.size() < runs) {
        printf("%s: cannot be started (no fluidsynth?)\n", what);
        return;
    }
    printf("%s x %d: median %.0f ms, min %.0f ms, max %.0f ms\n", what, runs, median(elapsed),
           percentile(elapsed, 0), percentile(elapsed, 1));
}

// The library's command line, its sound to a file of nothing.
static std::vector<std::string> to_no_device(std::vector<std::string> command) {
    for (size_t i = 0; i + 1 < command.size(); i++)
        if (command[i] == "-a") {
            command[i + 1] = "file";
            command.insert(command.begin() + (long)i + 2, {"-o", "audio.file.name=/dev/null"});
            break;
        }
    return command;
}

int main() {
    const int runs = 10;
    report("fluidsynth --version (the process alone)", {"fluidsynth", "--version"}, false, runs);
    report("synthesizer start to its prompt (file driver; target <= 300 ms)",
           to_no_device(synthesizer_command(false, kSoundfont)), true, runs);
    return 0;
}
