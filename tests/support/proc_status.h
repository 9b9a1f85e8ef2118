// A figure of this process from /proc/self/status, for tests and benchmarks
// that watch memory.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The field's value in kB (VmRSS: resident now, VmHWM: resident at the peak),
// or -1 if there is no such field.
inline long proc_status_kb(const std::string &field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return atol(line.c_str() + field.size() + 1);
    return -1;
}
