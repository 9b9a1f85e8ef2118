// A game loop: the ball keeps moving while no key is pressed, because the loop
// only takes events that are already waiting. Space turns the ball back;
// Escape or the close box quits. The mouse pointer is hidden over the window.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    initkeyboard();
    initmouse();
    hide_mouse_cursor();
    create_event_queue();
    reg_display_events();
    reg_keyboard_events();

    int x = 160, step = 3;
    bool running = true;
    while (running) {
        while (check_if_event()) { // handle what has happened, without waiting
            wait_for_event();      // takes the waiting event at once
            if (event_close_display())
                running = false;
            if (event_key_down() && event.keyboard.keycode == ALLEGRO_KEY_ESCAPE)
                running = false;
            if (event_key_down() && event.keyboard.keycode == ALLEGRO_KEY_SPACE)
                step = -step;
        }
        x += step;
        if (x < 20 || x > 300)
            step = -step; // bounce off the sides
        cleardevice();
        filled_circle(x, 120, 20, 12);
        update_display();
        pausefor(20);
    }
    closemouse();
    closekeyboard();
    closegraph();
    return 0;
}
