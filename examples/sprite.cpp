// Loads a picture, keys out its magenta background and moves it with the arrow
// keys over a small scene. Q, Escape or the window's close box quits.
// Run from the repository root, where the data/ folder is:
//     build/examples/sprite
#include "graphics_lib.h"

#include <cstdio>

static int tank_x = 420, tank_y = 318; // the tank's centre, on the ground

static void draw_scene(ALLEGRO_BITMAP *tank) {
    setbkcolor(9);
    cleardevice();
    filled_circle(560, 80, 40, 14);
    filled_rectangle(0, 340, 639, 479, 10);
    filled_triangle(80, 340, 200, 180, 320, 340, 8);
    draw_bitmap(tank, tank_x, tank_y); // centred on the point
    setcolor(0);
    outtextxy(10, 10, "Arrow keys: move   Q or Esc: quit");
    update_display();
}

// Held keys repeat as character events, which also name the arrow.
static void move_tank() {
    const int step = 8;
    if (event_key_left_arrow())
        tank_x -= step;
    if (event_key_right_arrow())
        tank_x += step;
    if (event_key_up_arrow())
        tank_y -= step;
    if (event_key_down_arrow())
        tank_y += step;
}

int main() {
    initwindow(640, 480);
    initfont();
    ALLEGRO_BITMAP *tank = load_bitmap("data/sprite.tga");
    if (!tank) {
        printf("Cannot read data/sprite.tga: run from the repository root.\n");
        closegraph();
        return 1;
    }
    make_image_background_transparent(tank, 255, 0, 255);
    initkeyboard();
    create_event_queue();
    reg_display_events();
    reg_keyboard_events();

    draw_scene(tank);
    while (true) {
        wait_for_event();
        if (event_close_display() || (event_key_down() && event_key('q')) ||
            (event_key_down() && event.keyboard.keycode == ALLEGRO_KEY_ESCAPE))
            break;
        if (event.type == ALLEGRO_EVENT_KEY_CHAR)
            move_tank();
        if (!check_if_event())
            draw_scene(tank);
    }

    closekeyboard();
    destroy_bitmap(tank);
    closegraph();
    return 0;
}
