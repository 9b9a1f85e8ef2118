// The menu of the real program in a terminal, typed at as a player would. No
// game is played here, so no window opens and these run beside other tests.
#include "session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <thread>

TEST(MenuSession, RejectsBadOptionsShowsInstructionsAndExits) {
    const std::string cue = silent_cue();
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;

    for (const char *bad : {"4", "0", "-7", "abc", "99999999999"}) {
        ASSERT_TRUE(wait_echo(s, true));
        type(s, std::string(bad) + "\n");
        ASSERT_TRUE(wait_for(s, std::string(REJECTED_NOTICE) + options_block(0))) << s.shown;
    }
    // Instructions, left with an arrow key whose second code stays pending ...
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "2\n");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    type(s, "\x1b[A");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    // ... so the next key wait ends at once, with nothing typed.
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "2\n");
    ASSERT_TRUE(wait_for(s, std::string(INSTRUCTIONS) + options_block(0))) << s.shown;

    EXPECT_GE(exit_through_option_3(s), 0.95) << "the option cue is heard in full first";

    std::string rejected;
    for (const char *bad : {"4", "0", "-7", "abc", "99999999999"})
        rejected += std::string(bad) + "\n" + REJECTED_NOTICE + options_block(0);
    EXPECT_EQ(mark_banners(s.shown, "\r\n"),
              crlf("<banner>\n" + cue + options_block(0) + rejected + "2\n" + cue + INSTRUCTIONS +
                   options_block(0) + "2\n" + cue + INSTRUCTIONS + options_block(0) + "3\n" + cue));
    EXPECT_EQ(local_flags(s), s.initial.c_lflag) << "the terminal is left as it was found";
}

TEST(MenuSession, KeysAndClicksAreNoTextOfAnOptionLine) {
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    // Up and clicks at the prompt: X10's report, and mode 1005's with a column
    // past 95 in two bytes.
    type(s, "\x1b[A\x1b[M !H\x1b[M \xc3\xa8!2\n");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    // Down ends the key wait; Left's bytes wait in the terminal for the prompt.
    ASSERT_TRUE(wait_echo(s, false));
    type(s, "\x1b[B\x1b[D");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "2\n");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    // Down's second code, left pending, ends this key wait at once.
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    exit_through_option_3(s);
}

TEST(MenuSession, AClickInPiecesIsNoKey) {
    // A terminal left reporting the mouse, its report split by a real gap. A
    // byte of it taken for a key would end the instructions' key wait before
    // the x, and leave the rest with the x for the option read.
    const std::string cue = silent_cue();
    const struct {
        const char *what;
        std::string first, rest;
    } clicks[] = {
        {"SGR's, split inside its column", "\x1b[<0;1", "0;5M"},
        {"mode 1005's, split inside its column's two bytes", "\x1b[M \xc3", "\xa8!"},
    };
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    std::string expected = "<banner>\n" + cue + options_block(0);
    for (const auto &c : clicks) {
        ASSERT_TRUE(wait_echo(s, true));
        type(s, "2\n");
        ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << c.what << ": " << s.shown;
        ASSERT_TRUE(wait_echo(s, false));
        type(s, c.first);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the gap itself
        type(s, c.rest + "x");
        ASSERT_TRUE(wait_for(s, options_block(0))) << c.what << ": " << s.shown;
        expected += "2\n" + cue + INSTRUCTIONS + options_block(0);
    }
    exit_through_option_3(s);
    EXPECT_EQ(mark_banners(s.shown, "\r\n"), crlf(expected + "3\n" + cue));
}

TEST(MenuSession, TheMenuIsInLineModeFromItsFirstLineToItsPrompt) {
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, "'Y'  \n")) << s.shown; // the banner's last line: the cue plays now
    EXPECT_EQ(local_flags(s), s.initial.c_lflag) << "line mode while the menu cue plays";
    type(s, "2\n"); // typed during the cue: echoed, and the option read takes it
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    size_t banner_end = s.shown.find("'Y'  \r\n"), options = s.shown.find("Highscore: 0");
    EXPECT_NE(s.shown.substr(banner_end, options - banner_end).find("2\r\n"), std::string::npos)
        << "echoed during the cue: " << s.shown;
    type(s, "x");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    EXPECT_EQ(local_flags(s), s.initial.c_lflag) << "line mode once the prompt is written";
    type(s, "\x04"); // Ctrl-D at the prompt is the end of input
    int status = finish(s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MenuSession, KeysStayUnechoedAfterAStopAndContinue) {
    // Ctrl-Z hands the terminal back to the shell, which puts its own settings
    // back; after fg the game must take its key mode again. Stopped while the
    // instructions wait for a key, which lasts until one comes.
    Session s = start_game();
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "2\n");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    ASSERT_TRUE(wait_echo(s, false));
    kill(s.pid, SIGSTOP);
    int status;
    ASSERT_EQ(waitpid(s.pid, &status, WUNTRACED), s.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    tcsetattr(s.slave, TCSANOW, &s.initial); // as the shell does
    kill(s.pid, SIGCONT);
    EXPECT_TRUE(wait_echo(s, false)) << "key mode is back";
    type(s, "x");
    EXPECT_TRUE(wait_for(s, options_block(0))) << "the key wait goes on: " << s.shown;
}

// The instructions wait for a key, in key mode, until one comes: a state
// that lasts, for signals to arrive in.
void wait_at_the_instructions(Session &s) {
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    type(s, "2\n");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    ASSERT_TRUE(wait_echo(s, false));
}

TEST(MenuSession, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT are covered with the game sessions.
    // Faults (SIGSEGV and the like) are left out: the sanitizer build handles them.
    for (int signal_number : {SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM,
                              SIGPROF, SIGABRT, SIGPWR, SIGRTMIN, SIGRTMAX}) {
        Session s = start_game();
        ASSERT_NO_FATAL_FAILURE(wait_at_the_instructions(s)) << strsignal(signal_number);
        kill(s.pid, signal_number);
        int status = finish(s);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signal_number) << ": " << status;
        EXPECT_EQ(WTERMSIG(status), signal_number);
        EXPECT_EQ(local_flags(s), s.initial.c_lflag) << strsignal(signal_number);
        stop(s);
    }
}

TEST(MenuSession, ASignalIgnoredAtStartStaysIgnored) {
    // Started under nohup: a hang-up does not end the game.
    GameStart how;
    how.ignored_signal = SIGHUP;
    Session s = start_game(how);
    ASSERT_NO_FATAL_FAILURE(wait_at_the_instructions(s));
    kill(s.pid, SIGHUP);
    type(s, "x");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    exit_through_option_3(s);
    EXPECT_EQ(local_flags(s), s.initial.c_lflag);
    stop(s);
}

TEST(ShellSession, CtrlZAndFgUnderAShellThatLeavesTheTerminalAlone) {
    Session s = start_shell();
    ASSERT_TRUE(wait_for(s, "$ ")) << s.shown;
    tcflag_t found = local_flags(s); // as the shell keeps it
    type(s, std::string(game_path()) + "\n");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "2\n");
    ASSERT_TRUE(wait_for(s, INSTRUCTIONS)) << s.shown;
    ASSERT_TRUE(wait_echo(s, false)); // the key wait

    type(s, "\x1a"); // Ctrl-Z: stopped, back at the prompt with the terminal as found
    ASSERT_TRUE(wait_for(s, "Stopped")) << s.shown;
    ASSERT_TRUE(wait_for(s, "$ ")) << s.shown;
    EXPECT_EQ(local_flags(s), found);

    type(s, "fg\n"); // running again, keys unechoed
    ASSERT_TRUE(wait_echo(s, false)) << s.shown;
    type(s, "x");
    ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
    ASSERT_TRUE(wait_echo(s, true));
    type(s, "3\n");
    ASSERT_TRUE(wait_for(s, "$ ")) << s.shown;
    EXPECT_EQ(local_flags(s), found);
    type(s, "exit\n");
    int status = finish(s);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    stop(s);
}

TEST(ShellSession, APipeClosedByItsReaderEndsTheGameWithTheTerminalRestored) {
    // head takes the first 100 bytes of the banner and leaves: the game's next
    // write meets SIGPIPE.
    Session s = start_shell();
    ASSERT_TRUE(wait_for(s, "$ ")) << s.shown;
    tcflag_t found = local_flags(s); // as the shell keeps it
    type(s, "{ " + std::string(game_path()) + "; echo status $? >&2; } | head -c 100\n");
    ASSERT_TRUE(wait_for(s, "status 141\n")) << s.shown; // 128 + SIGPIPE
    ASSERT_TRUE(wait_for(s, "$ ")) << s.shown;
    EXPECT_EQ(local_flags(s), found);
    type(s, "exit\n");
    finish(s);
    stop(s);
}

TEST(ShellSession, StandardInputThatCannotBeReadIsNamedAndEndsWithStatus1) {
    Session s = start_shell();
    ASSERT_TRUE(wait_for(s, "$ ")) << s.shown;
    const struct {
        const char *redirection;
        const char *reason;
    } cases[] = {
        {"</", strerror(EISDIR)}, {"0>/dev/null", strerror(EBADF)}, // open for writing only
    };
    for (const auto &c : cases) {
        type(s, std::string(game_path()) + " " + c.redirection + "; echo status $?\n");
        EXPECT_TRUE(wait_for(s, "bastiona: cannot read standard input: " + std::string(c.reason) +
                                    "\nstatus 1\n"))
            << c.redirection << ": " << s.shown;
    }
    type(s, "exit\n");
    finish(s);
    stop(s);
}
