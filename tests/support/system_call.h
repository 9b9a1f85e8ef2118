// The system call a thread is blocked in, as the kernel shows it in
// /proc/PID/syscall, named by the table of the machine this is built for: the
// numbers differ from machine to machine (x86-64's poll is 7, and arm64 has no
// poll at all), the names do not. Linux only.
#pragma once

#include <string>

struct SystemCall {
    std::string name;           // "read", "ppoll", ...; "running" in none; else its number
    unsigned long args[6] = {}; // as the kernel shows them
};

// The kernel's line: "running", or the call's number and then its arguments
// in hex. False for anything else.
bool parse_system_call(const std::string &line, SystemCall *call);
// The line in a file (/proc/PID/syscall); false when it cannot be read (the
// process has gone) or is no such line.
bool read_system_call(const std::string &path, SystemCall *call);
// A wait for input as the game waits: in a read of standard input, or in a
// poll with a time limit (the key stream looking at both windows). Drawing and
// Xlib's replies wait in polls without one.
bool waits_for_input(const SystemCall &call);
