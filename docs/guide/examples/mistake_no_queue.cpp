// A mistake: registering for keys before there is an event queue.
#include "graphics_lib.h"

int main() {
    initwindow(320, 240);
    initkeyboard();
    reg_keyboard_events(); // create_event_queue() belongs before this line
    closegraph();
    return 0;
}
