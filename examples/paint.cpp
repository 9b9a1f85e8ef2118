// A small paint program: hold the left mouse button to draw, press 1-9 to change
// colour, C to clear, Q or the window's close box to quit.
// Run from the repository root, where the font's data/ folder is:
//     build/examples/paint
#include "graphics_lib.h"

#include <vector>

// One stretch of a stroke, in the colour it was drawn with.
struct segment {
    int x1, y1, x2, y2;
    unsigned int colour;
};

static std::vector<segment> picture;
static unsigned int pen_colour = 14;
static bool pen_down = false;
static int pen_x, pen_y;

// Each frame is drawn whole, since the back buffer is not kept between frames.
static void draw_frame() {
    cleardevice();
    for (const segment &s : picture) {
        setcolor(s.colour);
        line(s.x1, s.y1, s.x2, s.y2, 3);
    }
    for (unsigned int colour = 1; colour <= 9; colour++) {
        filled_rectangle(10 + 30 * (colour - 1), 450, 35 + 30 * (colour - 1), 470, colour);
        if (colour == pen_colour) {
            setcolor(15);
            rectangle(8 + 30 * (colour - 1), 448, 37 + 30 * (colour - 1), 472, 2);
        }
    }
    setcolor(15);
    outtextxy(10, 10, "Drag to draw.  1-9: colour   C: clear   Q: quit");
    update_display();
}

static void on_mouse_button() {
    if (event_mouse_button_down() && event_mouse_left_button_down()) {
        pen_down = true;
        pen_x = event.mouse.x;
        pen_y = event.mouse.y;
    } else if (event.type == ALLEGRO_EVENT_MOUSE_BUTTON_UP && event_mouse_left_button_down()) {
        pen_down = false;
    }
}

static void on_mouse_moved() {
    get_mouse_coordinates();
    if (pen_down)
        picture.push_back({pen_x, pen_y, XMOUSE, YMOUSE, pen_colour});
    pen_x = XMOUSE;
    pen_y = YMOUSE;
}

// Returns false when the key asks to quit.
static bool on_key_down() {
    int keycode = event.keyboard.keycode;
    if (keycode >= ALLEGRO_KEY_1 && keycode <= ALLEGRO_KEY_9)
        pen_colour = keycode - ALLEGRO_KEY_0;
    if (event_key('c'))
        picture.clear();
    return !event_key('q');
}

int main() {
    initwindow(640, 480);
    initfont();
    initmouse();
    initkeyboard();
    create_event_queue();
    reg_display_events();
    reg_mouse_events();
    reg_keyboard_events();

    bool running = true;
    draw_frame();
    while (running) {
        wait_for_event();
        if (event_close_display())
            running = false;
        else if (event_key_down())
            running = on_key_down();
        else if (event_mouse_position_changed())
            on_mouse_moved();
        else
            on_mouse_button();
        if (!check_if_event()) // redraw once the waiting events are handled
            draw_frame();
    }

    closekeyboard();
    closemouse();
    closegraph();
    return 0;
}
