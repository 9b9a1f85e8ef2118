#include "child.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// Set in a child started for one call: "INDEX DIRECTORY", the call it is for
// and the directory its output files go to.
const char *const CHILD_CALL = "BASTIONA_CHILD_CALL";
const auto CHILD_TIME_LIMIT = std::chrono::seconds(30);

struct ChildCall {
    bool active = false; // this process is a child started by run_in_child
    int index = -1;
    std::string dir;
};

// What the parent asked of this process, read once; the body's own children
// must not see it.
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
        unsetenv(CHILD_CALL);
        return c;
    }();
    return call;
}

// The calls of run_in_child so far in the running test.
int calls_in_test = 0;

struct CountCallsPerTest : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override {
        calls_in_test = 0;
    }
};

[[maybe_unused]] const bool set_up = [] {
    this_child(); // before the test can start processes of its own
    testing::UnitTest::GetInstance()->listeners().Append(new CountCallsPerTest);
    return true;
}();

void send_to_new_file(int fd, const std::string &path) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0) {
        perror(path.c_str());
        _exit(126);
    }
    dup2(file, fd);
    close(file);
}

[[noreturn]] void run_body_here(const std::string &dir, const std::function<void()> &body) {
    fflush(nullptr);
    send_to_new_file(STDOUT_FILENO, dir + "/out");
    send_to_new_file(STDERR_FILENO, dir + "/err");
    body();
    exit(0);
}

std::string file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string this_program() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, n) : "/proc/self/exe";
}

// This program again, running only the current test, output to DIR/log.
pid_t start_child(int index, const std::string &dir) {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args = {this_program(),
                                     std::string("--gtest_filter=") + test->test_suite_name() +
                                         "." + test->name(),
                                     "--gtest_repeat=1", "--gtest_shuffle=0"};
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        env.push_back(*e);
    env.push_back(std::string(CHILD_CALL) + "=" + std::to_string(index) + " " + dir);

    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string log = dir + "/log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << strerror(error);
        return -1;
    }
    return pid;
}

// The child's wait status; kills it once the time limit has passed.
int wait_child(pid_t pid, bool *timed_out) {
    auto deadline = std::chrono::steady_clock::now() + CHILD_TIME_LIMIT;
    int wstatus = 0;
    *timed_out = false;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            *timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return wstatus;
}

ChildResult run_child(int index) {
    ChildResult result;
    char pattern[] = "/tmp/bastiona_child_XXXXXX";
    if (!mkdtemp(pattern)) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return result;
    }
    std::string dir = pattern;
    pid_t pid = start_child(index, dir);
    if (pid > 0) {
        bool timed_out;
        int wstatus = wait_child(pid, &timed_out);
        result.exited = WIFEXITED(wstatus);
        result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
        result.out = file_text(dir + "/out");
        result.err = file_text(dir + "/err");
        if (timed_out)
            ADD_FAILURE() << "the child was still running after " << CHILD_TIME_LIMIT.count()
                          << " s and was killed";
        if (!std::filesystem::exists(dir + "/out"))
            ADD_FAILURE() << "the child never reached the call; it printed:\n"
                          << file_text(dir + "/log");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}

// The whole of a temporary file, from its start.
std::string read_all(FILE *file) {
    std::string text;
    rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// Sends one of this process's streams to a temporary file until restored.
struct Redirect {
    int fd;
    int saved;
    FILE *file;

    Redirect(int fd_) : fd(fd_), saved(dup(fd_)), file(tmpfile()) {
        fflush(nullptr);
        dup2(fileno(file), fd);
    }
    std::string finish() {
        fflush(nullptr);
        dup2(saved, fd);
        close(saved);
        std::string text = read_all(file);
        fclose(file);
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
        return ChildResult{}; // an earlier call, whose own child ran its body
    }
    if (!testing::UnitTest::GetInstance()->current_test_info()) {
        ADD_FAILURE() << "run_in_child outside a test";
        return ChildResult{};
    }
    return run_child(index);
}

std::string capture_stdout(const std::function<void()> &body) {
    Redirect redirect(STDOUT_FILENO);
    body();
    return redirect.finish();
}
