#include "system_call.h"

#include <sys/syscall.h>

#include <fstream>
#include <sstream>

namespace {
struct NamedCall {
    long number;
    const char *name;
};
} // namespace

// The calls the tests ask about, by this machine's numbers; one it does not
// have is left out, and shows as its number.
static const NamedCall NAMED_CALLS[] = {
    {SYS_read, "read"},
#ifdef SYS_poll
    {SYS_poll, "poll"},
#endif
    {SYS_ppoll, "ppoll"},
#ifdef SYS_nanosleep
    {SYS_nanosleep, "nanosleep"},
#endif
    {SYS_clock_nanosleep, "clock_nanosleep"},
    {SYS_futex, "futex"},
};

static std::string name_of(long number) {
    for (const NamedCall &call : NAMED_CALLS)
        if (call.number == number)
            return call.name;
    return std::to_string(number);
}

bool parse_system_call(const std::string &line, SystemCall *call) {
    *call = SystemCall();
    if (line.rfind("running", 0) == 0) {
        call->name = "running";
        return true;
    }
    std::istringstream words(line);
    long number;
    if (!(words >> number))
        return false;
    call->name = name_of(number);
    // A thread blocked outside any call (-1) shows no arguments.
    for (unsigned long &arg : call->args)
        if (!(words >> std::hex >> arg))
            break;
    return true;
}

bool read_system_call(const std::string &path, SystemCall *call) {
    std::ifstream file(path);
    std::string line;
    return std::getline(file, line) && parse_system_call(line, call);
}

// glibc's poll() with a time limit, as this machine makes it: poll(2), the
// limit in milliseconds (-1: none), where there is one; else (arm64) ppoll(2),
// the limit behind its third argument (null: none). poll's limit is an int:
// the kernel reads the register's lower half, and shows the upper half as the
// caller left it (xcb's -1 shows as 0xffffffff).
static bool poll_with_time_limit(const SystemCall &call) {
#ifdef SYS_poll
    return call.name == "poll" && (int)call.args[2] >= 0;
#else
    return call.name == "ppoll" && call.args[2] != 0;
#endif
}

bool waits_for_input(const SystemCall &call) {
    return (call.name == "read" && call.args[0] == 0) || poll_with_time_limit(call);
}
