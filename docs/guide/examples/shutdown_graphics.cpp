// Rounds of a game, each in a window of its own, with a question at the
// console in between. While the program waits for the answer it holds no
// window and nothing else of the graphics: shutdown_graphics let go of it all.
#include "graphics_lib.h"

#include <cstdio>

int main() {
    char answer[16] = "y";
    for (int round = 1; answer[0] == 'y'; round++) {
        initwindow(320, 240); // after shutdown_graphics, this starts everything again
        initfont();           // the font too was let go of: load it again
        cleardevice();
        char title[24];
        snprintf(title, sizeof title, "Round %d", round);
        outtextxy(128, 113, title);
        update_display();
        pausefor(1000);      // a real game would play its round here
        shutdown_graphics(); // closes the window, and lets go of the graphics too

        printf("Round %d is over. Another one? (y/n) ", round);
        fflush(stdout); // show the question before waiting for the answer
        if (!fgets(answer, sizeof answer, stdin))
            answer[0] = 'n'; // the input ended (Ctrl-D): no more rounds
    }
    return 0;
}
