// Figures of this process's memory, for tests and benchmarks that watch it.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's; GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// A field of /proc/self/status in kB (VmRSS: resident now, VmHWM: resident at
// the peak), or -1 if there is no such field.
inline long proc_status_kb(const std::string &field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return atol(line.c_str() + field.size() + 1);
    return -1;
}

// The memory this process holds now, in kB: resident memory; with
// AddressSanitizer, which holds freed memory back for a while, the heap memory
// in use instead; on Windows, the memory committed to the process alone.
inline long memory_in_use_kb() {
#if defined(__SANITIZE_ADDRESS__)
    return (long)(__sanitizer_get_current_allocated_bytes() / 1024);
#elif defined(_WIN32)
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS *)&counters,
                              sizeof counters))
        return -1;
    return (long)(counters.PrivateUsage / 1024);
#else
    return proc_status_kb("VmRSS");
#endif
}
