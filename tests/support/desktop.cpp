/*
 * Starts, watches and ends helper programs, and reads what they leave in pipes and files. A
 * process from spawn runs on until it is passed to end, which reaps it, while output_of waits for
 * its own child before returning. Both kinds of child finish in the same exec helper. Ending a
 * process and waiting for transcript text both poll through wait_until.
 */
#include "desktop.h"
#include "session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

bool wait_until(const std::function<bool()> &done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // The deadline is checked only after done() has failed, so done() runs at least once, even
        // with a limit of 0 seconds.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// In a forked child: the program of args (found on PATH) in its place, or
// status 127 when it cannot be run.
[[noreturn]] static void run_in_place_of_this_child(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
}

pid_t spawn(const std::vector<std::string> &args, const std::string &out) {
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent id reveals that.
    if (getppid() != parent)
        _exit(127);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    // Closes inherited descriptors, so a long-running program does not hold open pipes or files
    // belonging to the test.
    for (int other = 3; other < 1024; other++)
        close(other);
    run_in_place_of_this_child(args);
}

void end(pid_t &pid) {
    // kill treats 0 and -1 as groups of processes, so these values must not get through. Setting
    // pid to -1 at the end makes a second call harmless.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!wait_until([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 10)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

bool run(const std::string &command) {
    return system(command.c_str()) == 0;
}

std::string output_of(const std::vector<std::string> &args, bool *succeeded) {
    int out[2];
    if (pipe(out) != 0)
        return "";
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        run_in_place_of_this_child(args);
    }
    // The parent's copy of the write end must be closed, or read would never see the end of the
    // output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // The pipe is emptied before waitpid, since a program blocked on a full pipe would never end.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    close(out[0]);
    int status = -1;
    waitpid(pid, &status, 0);
    if (succeeded)
        *succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return text;
}

// A file that cannot be opened gives "", so a transcript may be awaited before it exists.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

bool Transcript::wait_for(const std::string &text) {
    std::string wanted = terminal_line_ends ? crlf(text) : text;
    bool found = wait_until([&] {
        size_t at = read_file(path).find(wanted, searched);
        if (at == std::string::npos)
            return false;
        // Moves past the match: a 2-byte text found at offset 10 sets searched to 12, so the same
        // text must appear again to satisfy the next wait.
        searched = at + wanted.size();
        return true;
    });
    EXPECT_TRUE(found) << "not shown: " << text << "\ntranscript:\n" << read_file(path);
    return found;
}

std::string key_names(const std::string &typed) {
    static const char *const arrows[][2] = {
        {"\x1b[A", "Up"}, {"\x1b[B", "Down"}, {"\x1b[C", "Right"}, {"\x1b[D", "Left"}};
    std::string names;
    for (size_t i = 0; i < typed.size();) {
        const char *name = nullptr;
        // An arrow is three bytes and is tried before single characters: up arrow, space, x
        // becomes " Up space x".
        for (auto &arrow : arrows)
            if (typed.compare(i, 3, arrow[0]) == 0)
                name = arrow[1];
        if (name) {
            names += std::string(" ") + name;
            i += 3;
        } else {
            names += typed[i] == ' ' ? " space" : std::string(" ") + typed[i];
            i += 1;
        }
    }
    return names;
}
