// A frame like the game's (clear, three rectangles, six circles, one line,
// show), drawn through graphics_lib and with the same Allegro calls made
// directly. The two kinds alternate so that both see the same machine.
#include "bench_util.h"
#include "graphics_lib.h"

#include <allegro5/allegro_primitives.h>

// Times one fixed scene drawn two ways and prints the ratio of the median times. main opens the
// window once, and both frame functions draw into it, so neither can run before initwindow or
// after closegraph. Each one clears, draws and shows a complete frame, and time_frame clocks it
// from outside.
static void library_frame() {
    cleardevice();
    setcolor(1);
    rectangle(300, 200, 340, 480, 1);
    rectangle(450, 0, 490, 250, 1);
    setcolor(15);
    rectangle(60, 380, 110, 410, 1);
    circle(70, 415, 10, 1);
    circle(100, 415, 10, 1);
    setcolor(2);
    circle(580, 420, 40, 1);
    circle(580, 420, 30, 1);
    circle(580, 420, 20, 1);
    setcolor(4);
    circle(160, 370, 6, 1);
    setcolor(15);
    line(85, 395, 135, 370, 1);
    update_display();
}

// Must match library_frame shape for shape, or the ratio compares different work. The four colours
// stand where that function selects 1, 15, 2 and 4.
static void direct_frame() {
    ALLEGRO_COLOR blue = al_map_rgb(0, 0, 255), white = al_map_rgb(255, 255, 255),
                  green = al_map_rgb(0, 255, 0), red = al_map_rgb(255, 0, 0);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    al_draw_rectangle(300, 200, 340, 480, blue, 1);
    al_draw_rectangle(450, 0, 490, 250, blue, 1);
    al_draw_rectangle(60, 380, 110, 410, white, 1);
    al_draw_circle(70, 415, 10, white, 1);
    al_draw_circle(100, 415, 10, white, 1);
    al_draw_circle(580, 420, 40, green, 1);
    al_draw_circle(580, 420, 30, green, 1);
    al_draw_circle(580, 420, 20, green, 1);
    al_draw_circle(160, 370, 6, red, 1);
    al_draw_line(85, 395, 135, 370, white, 1);
    al_flip_display();
}

// Showing the frame is inside the measured time for both kinds, so its cost pulls the ratio
// towards 1.
static double time_frame(void (*frame)()) {
    double start = now_ms();
    frame();
    return now_ms() - start;
}

int main() {
    const int rounds = 1000;
    initwindow(640, 480);
    for (int i = 0; i < 50; i++) { // warm up both paths
        library_frame();
        direct_frame();
    }
    std::vector<double> library, direct;
    for (int i = 0; i < rounds; i++) {
        library.push_back(time_frame(library_frame));
        direct.push_back(time_frame(direct_frame));
    }
    closegraph();
    // With 1000 samples the median is the one at sorted index 500, so a few slow frames hardly
    // move it.
    double lib = median(library), dir = median(direct);
    printf("frame (640x480, %d frames each): library median %.3f ms, direct median %.3f ms, "
           "ratio %.3f (target <= 1.05)\n",
           rounds, lib, dir, lib / dir);
    return 0;
}
