// run_in_child's Windows half (see child_platform.h): the child started with
// CreateProcess and waited for on its handle; capture_stdout.
#include "child_platform.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <io.h>

std::string this_program() {
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

// A path with forward slashes, as the tests join them.
std::string make_child_dir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; attempt++) {
        std::filesystem::path dir =
            base / ("bastiona_child_" + std::to_string(GetCurrentProcessId()) + "_" +
                    std::to_string(GetTickCount()) + "_" + std::to_string(attempt));
        if (std::filesystem::create_directory(dir))
            return dir.generic_string();
    }
    ADD_FAILURE() << "no temporary folder";
    return "";
}

void send_to_new_file(int fd, const std::string &path) {
    int file = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0600);
    if (file < 0) {
        perror(path.c_str());
        _exit(126);
    }
    _dup2(file, fd); // also the process's standard handle
    _close(file);
    _setmode(fd, _O_BINARY); // the text as written, line ends as on Linux
}

namespace {

HANDLE start(const std::vector<std::string> &args, const char *name, const std::string &value,
             const std::string &log_path) {
    std::string command = "\"" + args[0] + "\"";
    for (size_t i = 1; i < args.size(); i++)
        command += " " + args[i];
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE log = CreateFileA(log_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = log;
    startup.hStdError = log;
    // The child inherits the environment, with the request added for it alone.
    SetEnvironmentVariableA(name, value.c_str());
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableA(name, nullptr);
    CloseHandle(log);
    if (!started) {
        ADD_FAILURE() << "could not start " << command << ": error " << GetLastError();
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

} // namespace

// An exit code from 0xC0000000 up is an exception's (a crash), the
// counterpart of a signal on Linux.
bool run_and_wait(const std::vector<std::string> &args, const char *name, const std::string &value,
                  const std::string &log, int limit_seconds, ChildResult *result, bool *timed_out) {
    HANDLE process = start(args, name, value, log);
    if (!process)
        return false;
    *timed_out = WaitForSingleObject(process, (DWORD)limit_seconds * 1000) == WAIT_TIMEOUT;
    if (*timed_out) {
        TerminateProcess(process, 0xC0000001);
        WaitForSingleObject(process, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    result->exited = code < 0xC0000000;
    result->status = (int)code;
    return true;
}

namespace {

// Standard output to a temporary file until finished. Binary, so that the
// text comes back byte for byte as on Linux.
struct Redirect {
    int saved;
    FILE *file;
    std::string path;

    Redirect() {
        fflush(nullptr);
        path = make_child_dir() + "/captured";
        file = fopen(path.c_str(), "w+b");
        saved = _dup(1);
        _dup2(_fileno(file), 1);
        _setmode(1, _O_BINARY);
    }
    std::string finish() {
        fflush(nullptr);
        _dup2(saved, 1);
        _close(saved);
        std::string text = read_all(file);
        fclose(file);
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ignored);
        return text;
    }
};

} // namespace

std::string capture_stdout(const std::function<void()> &body) {
    Redirect redirect;
    body();
    return redirect.finish();
}
