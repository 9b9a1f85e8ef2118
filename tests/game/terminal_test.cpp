// The console input layer: how bytes become key codes and options. Each case
// runs in a child whose standard input is a pipe holding the bytes, which is
// also how a scripted session is replayed; the same reads on a terminal are
// covered by the whole-program sessions.
#include "child.h"
#include "proc_status.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <string>

using namespace std::string_literals;

namespace {

void feed_stdin(const std::string &bytes) {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        abort();
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

// Every code the key read gives, up to the end of input, printed.
void print_key_codes() {
    int code;
    while ((code = terminal_read_key()) != KEY_END_OF_INPUT)
        printf("%d ", code);
    printf("end");
}

// Every code the key read gives for the bytes.
std::string key_codes(const std::string &bytes) {
    return run_in_child([&] {
               feed_stdin(bytes);
               print_key_codes();
           })
        .out;
}

const char *option_name(OptionRead read) {
    switch (read) {
    case OPTION_READ:
        return "";
    case OPTION_NOT_A_NUMBER:
        return "rejected";
    case OPTION_END_OF_INPUT:
        return "end";
    case OPTION_INPUT_FAILED:
        return "unreadable";
    }
    return "?";
}

// Option reads (o) and key reads (k), as the script says, printed.
void run_script(const std::string &script) {
    for (char read : script) {
        if (read == 'k') {
            printf("key %d; ", terminal_read_key());
            continue;
        }
        int option = 0;
        OptionRead result = terminal_read_option(&option);
        if (result == OPTION_READ)
            printf("option %d; ", option);
        else
            printf("%s; ", option_name(result));
    }
}

// The script's reads on the bytes.
std::string reads(const std::string &bytes, const std::string &script) {
    return run_in_child([&] {
               feed_stdin(bytes);
               run_script(script);
           })
        .out;
}

// Writes `length` bytes of x, a line end, and then the tail, in blocks, as a
// program piping a huge line would.
void write_long_line(int fd, size_t length, const std::string &tail) {
    static char block[65536];
    memset(block, 'x', sizeof block);
    for (size_t left = length; left > 0;) {
        size_t n = std::min(left, sizeof block);
        if (write(fd, block, n) != (ssize_t)n)
            _exit(1);
        left -= n;
    }
    std::string end = "\n" + tail;
    if (write(fd, end.data(), end.size()) != (ssize_t)end.size())
        _exit(1);
}

// Standard input holding a line of `length` bytes, then the tail: a pipe fed by
// a writer process of its own, or a file.
void feed_long_line(bool through_pipe, size_t length, const std::string &tail) {
    if (!through_pipe) {
        FILE *file = tmpfile();
        write_long_line(fileno(file), length, tail);
        lseek(fileno(file), 0, SEEK_SET);
        dup2(fileno(file), STDIN_FILENO);
        return;
    }
    int ends[2];
    if (pipe(ends) != 0)
        abort();
    if (fork() == 0) {
        close(ends[0]);
        write_long_line(ends[1], length, tail);
        _exit(0);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

// Waits (10 s at most) until the process sleeps, as a reader waiting for input
// does, or is gone.
void wait_until_sleeping(pid_t pid) {
    std::string stat_path = "/proc/" + std::to_string(pid) + "/stat";
    for (int tries = 0; tries < 10000; tries++) {
        std::ifstream stat(stat_path);
        std::string line;
        if (!std::getline(stat, line))
            return;
        char state = line[line.rfind(')') + 2];
        if (state == 'S' || state == 'Z')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Standard input becomes a pipe holding first; rest follows once the reader
// has taken all of first and waits for more, gap_ms after that. The writer, a
// process of its own, is returned.
pid_t feed_stdin_in_two_pieces(const std::string &first, const std::string &rest, int gap_ms) {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], first.data(), first.size()) != (ssize_t)first.size())
        abort();
    pid_t reader = getpid();
    pid_t writer = fork();
    if (writer == 0) {
        close(ends[0]);
        wait_until_sleeping(reader);
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms));
        _exit(write(ends[1], rest.data(), rest.size()) == (ssize_t)rest.size() ? 0 : 1);
    }
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    return writer;
}

// The key read's codes for before, piece and after: piece whole, then split
// after each of its bytes, the rest gap_ms later. A line each.
void print_codes_whole_and_split(const std::string &before, const std::string &piece,
                                 const std::string &after, int gap_ms) {
    feed_stdin(before + piece + after);
    print_key_codes();
    printf("\n");
    for (size_t split = 1; split <= piece.size(); split++) {
        pid_t writer = feed_stdin_in_two_pieces(before + piece.substr(0, split),
                                                piece.substr(split) + after, gap_ms);
        print_key_codes();
        printf("\n");
        waitpid(writer, nullptr, 0);
    }
}

} // namespace

TEST(KeyRead, DecodesEscapeSequencesByTable) {
    const struct {
        const char *bytes;
        const char *codes;
    } cases[] = {
        {"\x1b[A\x1b[B\x1b[D\x1b[C", "224 72 224 80 224 75 224 77 end"},
        {"\x1bOA\x1bOB\x1bOD\x1bOC", "224 72 224 80 224 75 224 77 end"}, // application mode
        {"HPKM hpkm", "72 80 75 77 32 104 112 107 109 end"},
        {"\x1b[H\x1bOF\x1b[3~", "224 71 224 79 224 83 end"}, // Home, End, Delete
        {"\x1bOP\x1b[15~\x1b[24~", "0 59 0 63 224 134 end"}, // F1, F5, F12
        {"\x1b[1;5A"
         "A",
         "0 65 end"},                                // Ctrl-Up: taken whole, ignored
        {"\x1b", "27 end"},                          // a lone Esc
        {"\x1bx\x1b\x1b[A", "27 120 27 224 72 end"}, // Esc, then keys of their own
        {"\x1b[", "0 end"},                          // cut short by the end of input
        {"", "end"},
        // Mouse reports are no keys: a click and its release in X10's encoding
        // (bytes that read as Space and letters), in SGR's and in urxvt's, one
        // cut short; keypad Enter's "Esc O M" is a key.
        {"\x1b[M !H\x1b[M#!H \x1b[<0;12;5M\x1b[<0;12;5m\x1b[32;12;5MK\x1bOM\x1b[M ", "32 75 0 end"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(key_codes(c.bytes), c.codes) << "case " << &c - cases;
}

TEST(KeyRead, AMouseReportIsNoKeyWholeOrSplitAnywhere) {
    // Each report comes between Up and Down, and again between Down and Space:
    // whole, and split after each of its bytes with the rest 100 ms later, as
    // a terminal's write may reach a program in pieces.
    const struct {
        const char *what;
        std::string report;
    } reports[] = {
        {"X10: bytes that read as Space, ! and H", "\x1b[M !H"},
        {"X10: a far corner, bytes of 128 and more", "\x1b[M#\xe0\xff"},
        {"X10: a last byte that could begin a UTF-8 character", "\x1b[M \xff\xc8"},
        {"1005: every value in two bytes, the largest last", "\x1b[M\xc2\xa0\xc3\xa8\xdf\xbf"},
        {"1005: one value in two bytes, one past the limit", "\x1b[M \xc2\x80\0"s},
        {"SGR: a press", "\x1b[<0;12;5M"},
        {"SGR: a release far out", "\x1b[<3;200;100m"},
        {"urxvt: a press", "\x1b[32;12;5M"},
    };
    for (const auto &r : reports) {
        std::string out =
            run_in_child([&] {
                print_codes_whole_and_split("\x1b[A", r.report, "\x1b[B" + r.report + " ", 100);
            }).out;
        std::string expected;
        for (size_t split = 0; split <= r.report.size(); split++)
            expected += "224 72 224 80 32 end\n";
        EXPECT_EQ(out, expected) << r.what << ": a line for the whole report, then one a split";
    }
}

TEST(KeyRead, AnArrowsSecondCodeWaitsForTheNextKeyRead) {
    // The option read between them neither sees it nor disturbs it.
    EXPECT_EQ(reads("\x1b[A"
                    "3\n",
                    "kok"),
              "key 224; option 3; key 72; ");
}

TEST(OptionRead, TakesOneTokenAndKeepsTheRestOfItsLine) {
    const struct {
        std::string bytes;
        const char *script;
        const char *result;
    } cases[] = {
        {"1 2\n3\n", "ooo", "option 1; option 2; option 3; "},
        {"\n\n  -7\t\n", "oo", "option -7; end; "},
        {"+3", "oo", "option 3; end; "},
        {"abc 2\n3\n", "oo", "rejected; option 3; "}, // the rest of a bad line goes
        {"3x\n", "o", "rejected; "},
        {"2147483647 2147483648 -2147483649\n", "oo", "option 2147483647; rejected; "},
        {"99999999999999999999999\n1\n", "oo", "rejected; option 1; "},
        {"- 1\n", "o", "rejected; "},
        {"", "o", "end; "},
        {"   \n", "o", "end; "},
        {"2\0junk\n1\n"s, "oo", "rejected; option 1; "}, // a NUL is no digit
        {"1\0\n"s, "oo", "rejected; end; "},
        {"\0\n3\n"s, "oo", "rejected; option 3; "},
        {"\x1b[A2\n3\n", "oo", "rejected; option 3; "}, // a replay's bytes are kept as they are
    };
    for (const auto &c : cases)
        EXPECT_EQ(reads(c.bytes, c.script), c.result) << "bytes: " << c.bytes;
}

TEST(OptionRead, NeverReadsPastItsLine) {
    // "1 2", Enter, then a key: the key wait takes the key, not the buffered 2,
    // and the 2 is still there for the next option read.
    EXPECT_EQ(reads("1 2\nx", "oko"), "option 1; key 120; option 2; ");
}

TEST(OptionRead, HoldsABoundedPartOfALine) {
    // 4096 bytes of a line are held: a token inside them is read, one cut off
    // at their end is longer than any number.
    const std::string spaces(4094, ' ');
    EXPECT_EQ(reads(spaces + "12\n3\n", "oo"), "option 12; option 3; ");
    EXPECT_EQ(reads(spaces + " 12\n3\n", "oo"), "rejected; option 3; ");
    EXPECT_EQ(reads(spaces + "12 \n3\n", "oo"), "option 12; option 3; ");
}

TEST(OptionRead, AHugeLineIsReadToItsEndInBoundedMemory) {
    // 50 MB without a line end, through a pipe and from a file: rejected, the
    // next line read, the key after it left for the key read, and the memory
    // in use grows by no more than a few blocks. Both children run before any
    // result is checked (see run_in_child).
    ChildResult runs[2];
    for (bool through_pipe : {true, false})
        runs[through_pipe] = run_in_child([&] {
            feed_long_line(through_pipe, 50 << 20, "2\nk");
            std::ofstream("/proc/self/clear_refs") << "5"; // peak memory from here
            long before = proc_status_kb("VmRSS");
            run_script("ook");
            printf("grew %ld kB", proc_status_kb("VmHWM") - before);
        });
    for (bool through_pipe : {true, false}) {
        const ChildResult &run = runs[through_pipe];
        const char *source = through_pipe ? "pipe" : "file";
        size_t grew = run.out.find("grew ");
        ASSERT_NE(grew, std::string::npos) << source << ": " << run.out << run.err;
        EXPECT_EQ(run.out.substr(0, grew), "rejected; option 2; key 107; ") << source;
        EXPECT_LT(atol(run.out.c_str() + grew + 5), 1024) << source << ": " << run.out;
    }
}

TEST(Reads, WaitForInputOnANonBlockingStandardInput) {
    // Whatever started the program may have left standard input non-blocking:
    // nothing there yet is not the end of input, for either read.
    std::string out = run_in_child([] {
                          int ends[2];
                          if (pipe(ends) != 0)
                              abort();
                          fcntl(ends[0], F_SETFL, O_NONBLOCK);
                          pid_t reader = getpid();
                          if (fork() == 0) { // types each piece once the reader waits
                              close(ends[0]);
                              signal(SIGPIPE, SIG_IGN);
                              for (const char *piece : {"7\n", "x"}) {
                                  wait_until_sleeping(reader);
                                  if (write(ends[1], piece, strlen(piece)) < 0)
                                      break;
                              }
                              _exit(0);
                          }
                          close(ends[1]);
                          dup2(ends[0], STDIN_FILENO);
                          close(ends[0]);
                          run_script("ok");
                      }).out;
    EXPECT_EQ(out, "option 7; key 120; ");
}

TEST(Reads, StandardInputThatCannotBeReadIsNotItsEnd) {
    const struct {
        const char *path;
        int flags;
        std::string result;
    } cases[] = {
        {"/dev/null", O_RDONLY, "end; key -1; "},
        {"/", O_RDONLY, "unreadable; key -3; " + std::string(strerror(EISDIR))},
        {"/dev/null", O_WRONLY, "unreadable; key -3; " + std::string(strerror(EBADF))},
    };
    for (const auto &c : cases) {
        std::string out = run_in_child([&] {
                              int input = open(c.path, c.flags);
                              if (input < 0 || dup2(input, STDIN_FILENO) < 0)
                                  abort();
                              run_script("ok");
                              if (terminal_input_failure())
                                  printf("%s", terminal_input_failure());
                          }).out;
        EXPECT_EQ(out, c.result) << c.path << " opened with flags " << c.flags;
    }
}
