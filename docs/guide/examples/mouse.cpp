// The mouse: the left button stamps a circle, the right button clears, the
// wheel makes the circles larger or smaller. The close box quits.
#include "graphics_lib.h"

#include <cstdio>

int main() {
    initwindow(320, 240);
    initmouse();
    create_event_queue();
    reg_display_events();
    reg_mouse_events();

    int radius = 10;
    cleardevice();
    update_display();
    while (true) {
        wait_for_event();
        if (event_close_display())
            break;
        if (event_mouse_position_changed()) {
            int wheel = ZMOUSE;
            get_mouse_coordinates(); // XMOUSE, YMOUSE and the wheel, ZMOUSE
            if (ZMOUSE != wheel) {
                radius = ZMOUSE < -4 ? 2 : 10 + 2 * ZMOUSE;
                printf("wheel at %d: circles of radius %d\n", ZMOUSE, radius);
            }
        } else if (event_mouse_button_down()) {
            int x = event.mouse.x, y = event.mouse.y; // where the button went down
            if (event_mouse_left_button_down()) {
                printf("left button at (%d, %d)\n", x, y);
                filled_circle(x, y, radius, 14);
            } else if (event_mouse_right_button_down()) {
                printf("right button: cleared\n");
                cleardevice();
            } else if (event_mouse_scroll_button_down()) {
                printf("wheel button\n");
            }
            update_display();
        }
    }
    closemouse();
    closegraph();
    return 0;
}
