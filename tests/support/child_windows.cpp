// run_in_child and capture_stdout on Windows (see child.h): the child is this
// test program started again with CreateProcess, running only the calling
// test up to the call, as on Linux.
#include "child.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <io.h>
#include <iterator>
#include <string>

namespace {

const char *const CHILD_CALL = "BASTIONA_CHILD_CALL";
const DWORD CHILD_TIME_LIMIT_MS = 30000;

struct ChildCall {
    bool active = false;
    int index = -1;
    std::string dir;
};

const ChildCall &this_child() {
    static const ChildCall call = [] {
        ChildCall c;
        const char *request = getenv(CHILD_CALL);
        if (!request)
            return c;
        const char *space = strchr(request, ' ');
        c.active = space != nullptr;
        c.index = atoi(request);
        c.dir = space ? space + 1 : "";
        _putenv_s(CHILD_CALL, "");
        return c;
    }();
    return call;
}

int calls_in_test = 0;

struct CountCallsPerTest : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override {
        calls_in_test = 0;
    }
};

[[maybe_unused]] const bool set_up = [] {
    this_child();
    testing::UnitTest::GetInstance()->listeners().Append(new CountCallsPerTest);
    return true;
}();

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

[[noreturn]] void run_body_here(const std::string &dir, const std::function<void()> &body) {
    fflush(nullptr);
    send_to_new_file(1, dir + "/out");
    send_to_new_file(2, dir + "/err");
    body();
    exit(0);
}

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string this_program() {
    char path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

// A new temporary folder, as a path with forward slashes.
std::string make_temp_dir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; attempt++) {
        std::filesystem::path dir =
            base / ("bastiona_child_" + std::to_string(GetCurrentProcessId()) + "_" +
                    std::to_string(GetTickCount()) + "_" + std::to_string(attempt));
        if (std::filesystem::create_directory(dir))
            return dir.generic_string();
    }
    return "";
}

// This program again, running only the current test, output to DIR/log.
HANDLE start_child(int index, const std::string &dir) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string command = "\"" + this_program() + "\" --gtest_filter=" + test->test_suite_name() +
                          "." + test->name() + " --gtest_repeat=1 --gtest_shuffle=0";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE log = CreateFileA((dir + "/log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = log;
    startup.hStdError = log;
    // The child inherits the environment, with the request added for it alone.
    std::string request = std::to_string(index) + " " + dir;
    SetEnvironmentVariableA(CHILD_CALL, request.c_str());
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    SetEnvironmentVariableA(CHILD_CALL, nullptr);
    CloseHandle(log);
    if (!started) {
        ADD_FAILURE() << "could not start " << command << ": error " << GetLastError();
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// An exit code from 0xC0000000 up is an exception's (a crash), the
// counterpart of a signal on Linux.
void note_end(HANDLE process, ChildResult *result, bool *timed_out) {
    *timed_out = WaitForSingleObject(process, CHILD_TIME_LIMIT_MS) == WAIT_TIMEOUT;
    if (*timed_out) {
        TerminateProcess(process, 0xC0000001);
        WaitForSingleObject(process, INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    result->exited = code < 0xC0000000;
    result->status = (int)code;
}

ChildResult run_child(int index) {
    ChildResult result;
    std::string dir = make_temp_dir();
    if (dir.empty()) {
        ADD_FAILURE() << "no temporary folder";
        return result;
    }
    if (HANDLE process = start_child(index, dir)) {
        bool timed_out;
        note_end(process, &result, &timed_out);
        CloseHandle(process);
        result.out = file_text(dir + "/out");
        result.err = file_text(dir + "/err");
        if (timed_out)
            ADD_FAILURE() << "the child was still running after " << CHILD_TIME_LIMIT_MS / 1000
                          << " s and was killed";
        if (!std::filesystem::exists(dir + "/out"))
            ADD_FAILURE() << "the child never reached the call; it printed:\n"
                          << file_text(dir + "/log");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}

std::string read_all(FILE *file) {
    std::string text;
    rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// Standard output to a temporary file until finished. Binary, so that the
// text comes back byte for byte as on Linux.
struct Redirect {
    int saved;
    FILE *file;
    std::string path;

    Redirect() {
        fflush(nullptr);
        path = make_temp_dir() + "/captured";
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

ChildResult run_in_child(const std::function<void()> &body) {
    int index = calls_in_test++;
    const ChildCall &child = this_child();
    if (child.active) {
        if (index == child.index)
            run_body_here(child.dir, body);
        return ChildResult{};
    }
    if (!testing::UnitTest::GetInstance()->current_test_info()) {
        ADD_FAILURE() << "run_in_child outside a test";
        return ChildResult{};
    }
    return run_child(index);
}

std::string capture_stdout(const std::function<void()> &body) {
    Redirect redirect;
    body();
    return redirect.finish();
}
