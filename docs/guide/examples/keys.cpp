// The keyboard: the arrow keys move a square and each key is reported as it
// goes down and up. Q or the window's close box quits.
#include "graphics_lib.h"

#include <cstdio>

// The name of the key of the last event, from the questions the library answers.
static const char *key_name() {
    if (event_key_left_arrow())
        return "left arrow";
    if (event_key_right_arrow())
        return "right arrow";
    if (event_key_up_arrow())
        return "up arrow";
    if (event_key_down_arrow())
        return "down arrow";
    if (event_key('q'))
        return "Q";
    return "another key";
}

int main() {
    initwindow(320, 240);
    initkeyboard();
    create_event_queue();
    reg_display_events();  // the close box
    reg_keyboard_events(); // the keys

    int x = 160, y = 120;
    bool running = true;
    while (running) {
        cleardevice();
        filled_rectangle(x - 10, y - 10, x + 10, y + 10, 14);
        update_display();

        wait_for_event(); // sleeps until something happens
        if (event_close_display()) {
            printf("close box\n");
            running = false;
        } else if (event_key_down()) {
            printf("down: %s\n", key_name());
            if (event_key_left_arrow())
                x -= 10;
            if (event_key_right_arrow())
                x += 10;
            if (event_key_up_arrow())
                y -= 10;
            if (event_key_down_arrow())
                y += 10;
            if (event_key('q'))
                running = false;
        } else if (event_key_up()) {
            printf("up:   %s\n", key_name());
        }
    }
    printf("the square ended at (%d, %d)\n", x, y);
    closekeyboard();
    closegraph();
    return 0;
}
