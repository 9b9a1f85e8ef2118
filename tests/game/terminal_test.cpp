// The console input layer: how bytes become key codes and options. Each case
// runs in a child whose standard input is a pipe holding the bytes, which is
// also how a scripted session is replayed; the same reads on a terminal are
// covered by the whole-program sessions.
#include "child.h"
#include "terminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

void feed_stdin(const std::string &bytes) {
    int ends[2];
    if (pipe(ends) != 0 || write(ends[1], bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        abort();
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
}

// Every code the key read gives for the bytes, up to the end of input.
std::string key_codes(const std::string &bytes) {
    return run_in_child([&] {
               feed_stdin(bytes);
               int code;
               while ((code = terminal_read_key()) != KEY_END_OF_INPUT)
                   printf("%d ", code);
               printf("end");
           })
        .out;
}

const char *option_name(OptionRead read) {
    return read == OPTION_READ ? "" : read == OPTION_NOT_A_NUMBER ? "rejected" : "end";
}

// Option reads (o) and key reads (k), as the script says, on the bytes.
std::string reads(const std::string &bytes, const std::string &script) {
    return run_in_child([&] {
               feed_stdin(bytes);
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
           })
        .out;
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(key_codes(c.bytes), c.codes) << "case " << &c - cases;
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
        const char *bytes;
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(reads(c.bytes, c.script), c.result) << "bytes: " << c.bytes;
}

TEST(OptionRead, NeverReadsPastItsLine) {
    // "1 2", Enter, then a key: the key wait takes the key, not the buffered 2,
    // and the 2 is still there for the next option read.
    EXPECT_EQ(reads("1 2\nx", "oko"), "option 1; key 120; option 2; ");
}
