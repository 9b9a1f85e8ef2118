// Running a piece of a test in a child process, to see what it prints and how it ends.
#pragma once

#include <functional>
#include <string>

struct ChildResult {
    bool exited = false; // ended through exit, not by a signal
    int status = -1;     // exit status when exited, signal number otherwise
    std::string out;     // everything written to standard output
    std::string err;     // everything written to the standard error stream
};

// Runs body in a new process with stdout and stderr sent to files, ends it
// with status 0 if body returns, and waits for it (at most time_limit_seconds,
// then kills it and fails the test).
//
// The child is not a fork of this process: once Allegro or PortAudio have
// started their threads, a forked child can hang on a lock one of them held,
// and it would inherit whatever earlier tests left in the libraries' globals.
// It is this test program started again, running only the calling test up to
// this call, and then body. So body sees what the test set up before the call,
// in a process where nothing else has run; a test that calls this more than
// once must not depend on an earlier call's body having run. Whatever the test
// prints on the way there goes to a log shown only if the call is never reached.
ChildResult run_in_child(const std::function<void()> &body, int time_limit_seconds = 30);

// Runs body in this process and returns what it wrote to standard output.
std::string capture_stdout(const std::function<void()> &body);
