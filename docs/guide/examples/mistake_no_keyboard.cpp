// A mistake: asking for key events without the keyboard driver.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    create_event_queue();
    reg_keyboard_events(); // initkeyboard() belongs before this line
    closegraph();
    return 0;
}
