// The X server taken away while a ball is in flight, several times in a row:
// each time the game ends once, with exit status 1 and the terminal as it was
// found, never by a signal and never hanging.
#include "private_display.h"
#include "session.h"
#include "winning_game.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

TEST(LostDisplay, EndsTheGameWithStatusOneAndTheTerminalRestored) {
    for (int run = 1; run <= 5; run++) {
        PrivateDisplay display = start_private_display();
        ASSERT_GT(display.pid, 0) << "no X server";
        GameStart how;
        how.display = display.name;
        Session s = start_game(how);
        ASSERT_TRUE(wait_for(s, options_block(0))) << s.shown;
        ASSERT_TRUE(wait_echo(s, true));
        type(s, "1\n");
        ASSERT_TRUE(wait_for(s, "Remaining Ammunition: 3\n")) << s.shown;
        type(s, winning_shot(1)); // a flight of about a second
        ASSERT_TRUE(wait_for(s, "Remaining Ammunition: 2\n")) << s.shown;
        kill_private_display(display);

        int status = finish(s);
        ASSERT_TRUE(WIFEXITED(status)) << "run " << run << ": wait status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 1) << "run " << run;
        EXPECT_EQ(local_flags(s), s.initial.c_lflag) << "run " << run;
        EXPECT_NE(s.shown.find(crlf("\nThe connection to the X server was lost\n")),
                  std::string::npos)
            << s.shown;
        stop(s);
    }
}
