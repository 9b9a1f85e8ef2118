// The few POSIX calls the tests make that MinGW's C runtime names otherwise,
// included first into every test program built for Windows.
#pragma once

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <string>

// windows.h's RGB macro would hide graphics_lib's global of that name.
#undef RGB

inline int setenv(const char *name, const char *value, int overwrite) {
    if (!overwrite && getenv(name))
        return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char *name) {
    return _putenv_s(name, "");
}

inline char *mkdtemp(char *pattern) {
    size_t length = strlen(pattern);
    if (length < 6)
        return nullptr;
    for (unsigned attempt = 0; attempt < 1000; attempt++) {
        std::string tail = std::to_string(GetCurrentProcessId() * 1000u + attempt);
        tail = std::string(6, '0') + tail;
        memcpy(pattern + length - 6, tail.c_str() + tail.size() - 6, 6);
        if (_mkdir(pattern) == 0)
            return pattern;
    }
    return nullptr;
}

inline int pipe(int fds[2]) {
    return _pipe(fds, 65536, _O_BINARY);
}
