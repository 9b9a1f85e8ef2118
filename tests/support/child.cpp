// run_in_child (see child.h): what every platform shares.
#include "child_platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Set in a child started for one call: "INDEX DIRECTORY", the call it is for
// and the directory its output files go to.
const char *const CHILD_CALL = "BASTIONA_CHILD_CALL";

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

// This program again, running only the current test up to call INDEX, its
// files in a folder of its own.
ChildResult run_child(int index, int time_limit_seconds) {
    ChildResult result;
    std::string dir = make_child_dir();
    if (dir.empty())
        return result;
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> args = {this_program(),
                                     std::string("--gtest_filter=") + test->test_suite_name() +
                                         "." + test->name(),
                                     "--gtest_repeat=1", "--gtest_shuffle=0"};
    bool timed_out = false;
    if (run_and_wait(args, CHILD_CALL, std::to_string(index) + " " + dir, dir + "/log",
                     time_limit_seconds, &result, &timed_out)) {
        result.out = file_text(dir + "/out");
        result.err = file_text(dir + "/err");
        if (timed_out)
            ADD_FAILURE() << "the child was still running after " << time_limit_seconds
                          << " s and was killed";
        if (!std::filesystem::exists(dir + "/out"))
            ADD_FAILURE() << "the child never reached the call; it printed:\n"
                          << file_text(dir + "/log");
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}

} // namespace

ChildResult run_in_child(const std::function<void()> &body, int time_limit_seconds) {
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
    return run_child(index, time_limit_seconds);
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
