// Running a piece of a test in a child process, to see what it prints and how it ends.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
    bool exited;     // ended through exit, not by a signal
    int status;      // exit status when exited, signal number otherwise
    std::string out; // everything written to standard output
    std::string err; // everything written to the standard error stream
};

// Forks, runs body in the child with stdout and stderr sent to files, and
// ends the child with status 0 if body returns. Waits for the child.
ChildResult run_in_child(const std::function<void()> &body);

// Runs body in this process and returns what it wrote to standard output.
std::string capture_stdout(const std::function<void()> &body);
