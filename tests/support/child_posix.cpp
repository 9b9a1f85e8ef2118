// run_in_child's POSIX half (see child_platform.h): the child started with
// posix_spawn and waited for with waitpid; capture_stdout.
#include "child_platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

std::string this_program() {
    char path[4096];
    // readlink adds no terminating zero, so the string takes exactly the n bytes reported. If it
    // fails, the link's own path is returned, which can still be executed.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, n) : "/proc/self/exe";
}

std::string make_child_dir() {
    char pattern[] = "/tmp/bastiona_child_XXXXXX";
    if (!mkdtemp(pattern)) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return "";
    }
    return pattern;
}

void send_to_new_file(int fd, const std::string &path) {
    // O_EXCL makes the open fail if the path already exists, so output is never mixed into an
    // older file.
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0) {
        perror(path.c_str());
        _exit(126);
    }
    dup2(file, fd);
    close(file);
}

namespace {

pid_t start(const std::vector<std::string> &args, const char *name, const std::string &value,
            const std::string &log) {
    // The added variable goes into a copy of the environment, so this process's own stays as it
    // was.
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        env.push_back(*e);
    env.push_back(std::string(name) + "=" + value);

    // Both arrays hold pointers into the strings of args and env. env must be complete before its
    // pointers are taken, since a later push_back could move the strings, and both must outlive
    // posix_spawn.
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in order: standard output is opened on the log first, then the error stream
    // is made a duplicate of it. Both share one file offset, so their text stays in the order
    // written.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so that value, not errno, goes to strerror.
    if (error != 0) {
        ADD_FAILURE() << "could not start " << argv[0] << ": " << strerror(error);
        return -1;
    }
    return pid;
}

// The child's wait status; kills it once the time limit has passed.
int wait_child(pid_t pid, int limit_seconds, bool *timed_out) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    int wstatus = 0;
    *timed_out = false;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // After SIGKILL this blocking wait reaps the child and fills wstatus, normally with
            // signal 9.
            waitpid(pid, &wstatus, 0);
            *timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return wstatus;
}

} // namespace

bool run_and_wait(const std::vector<std::string> &args, const char *name, const std::string &value,
                  const std::string &log, int limit_seconds, ChildResult *result, bool *timed_out) {
    pid_t pid = start(args, name, value, log);
    if (pid <= 0)
        return false;
    int wstatus = wait_child(pid, limit_seconds, timed_out);
    result->exited = WIFEXITED(wstatus);
    // A child that calls exit(3) gives exited true and status 3; one killed at the time limit
    // gives exited false and status 9.
    result->status = result->exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    return true;
}

namespace {

// Sends one of this process's streams to a temporary file until restored.
struct Redirect {
    int fd;
    int saved;
    FILE *file;

    Redirect(int fd_) : fd(fd_), saved(dup(fd_)), file(tmpfile()) {
        // Text already buffered is flushed to the old destination before the switch; otherwise it
        // would turn up in the captured text.
        fflush(nullptr);
        dup2(fileno(file), fd);
    }
    std::string finish() {
        // What body left in the buffers must reach the file before the descriptor is put back, or
        // it would go to the real output.
        fflush(nullptr);
        dup2(saved, fd);
        close(saved);
        std::string text = read_all(file);
        fclose(file);
        return text;
    }
};

} // namespace

std::string capture_stdout(const std::function<void()> &body) {
    Redirect redirect(STDOUT_FILENO);
    body();
    return redirect.finish();
}
