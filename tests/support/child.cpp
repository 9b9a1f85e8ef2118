#include "child.h"

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// The whole of a temporary file, from its start.
static std::string read_all(FILE *file) {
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

ChildResult run_in_child(const std::function<void()> &body) {
    FILE *out = tmpfile();
    FILE *err = tmpfile();
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), STDOUT_FILENO);
        dup2(fileno(err), STDERR_FILENO);
        body();
        exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ChildResult result;
    result.exited = WIFEXITED(wstatus);
    result.status = result.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    result.out = read_all(out);
    result.err = read_all(err);
    fclose(out);
    fclose(err);
    return result;
}

std::string capture_stdout(const std::function<void()> &body) {
    Redirect redirect(STDOUT_FILENO);
    body();
    return redirect.finish();
}
