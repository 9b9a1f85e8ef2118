// What the desktop tests share: programs of a desktop started in the
// background (window managers, compositors, terminals), waits for what is
// expected, and the transcript a terminal leaves in a file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

const double PATIENCE = 30; // seconds for anything awaited, on a loaded machine

// Asks again every 20 ms until done() holds or the seconds have passed.
bool wait_until(const std::function<bool()> &done, double seconds = PATIENCE);

// Starts a program with its output in the file out. It ends with the test,
// even when the test is killed for running out of time.
pid_t spawn(const std::vector<std::string> &args, const std::string &out);

// Asks the process to end, and kills it if it has not after ten seconds.
void end(pid_t &pid);

// Runs a command through the shell; true when it succeeded.
bool run(const std::string &command);
// Runs a program (no shell) and returns what it wrote to standard output;
// *succeeded tells whether it ended with status 0.
std::string output_of(const std::vector<std::string> &args, bool *succeeded = nullptr);

std::string read_file(const std::string &path);

// The names of the keys that a terminal sends as these bytes, each after a
// space, as xdotool and wtype know them: " Up Up space".
std::string key_names(const std::string &typed);

// A terminal's transcript in a file, searched from where the last match ended.
struct Transcript {
    std::string path;
    bool terminal_line_ends = false; // "\r\n", as a terminal's own log has them
    size_t searched = 0;

    // Waits for text (line ends written "\n") to be shown after what the last
    // wait found; a failure of the test, with the transcript, when it is not.
    bool wait_for(const std::string &text);
};
