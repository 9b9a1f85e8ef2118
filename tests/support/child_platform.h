// What run_in_child needs of the platform. child.cpp holds what every platform
// shares; child_posix.cpp and child_windows.cpp the rest, capture_stdout too.
#pragma once

#include "child.h"

#include <cstdio>
#include <string>
#include <vector>

// This test program's own file.
std::string this_program();

// A new empty folder for one child's files, or "" after failing the test.
std::string make_child_dir();

// Sends standard output (1) or the error stream (2) to a new file; ends the
// process when it cannot.
void send_to_new_file(int fd, const std::string &path);

// Starts ARGS (the program first) with NAME=VALUE added to its environment,
// its output and errors going to the file LOG, and waits for it at most
// LIMIT_SECONDS, then kills it (*timed_out). Sets result's exited and status.
// False when it could not be started, the test failed with the reason.
bool run_and_wait(const std::vector<std::string> &args, const char *name, const std::string &value,
                  const std::string &log, int limit_seconds, ChildResult *result, bool *timed_out);

// The whole of a temporary file, from its start.
std::string read_all(FILE *file);
