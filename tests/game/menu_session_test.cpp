// The menu of the real program in a terminal, typed at as a player would. No
// game is played here, so no window opens and these run beside other tests.
#include "session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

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
