// A screen of 80-character lines drawn with outtextxy and with al_draw_text
// called directly with the same font. The two kinds alternate so that both see
// the same machine and the same buffers. Run from the repository root (the
// font is in data/).
#include "bench_util.h"
#include "graphics_lib.h"

static const int LINES = 36; // 36 lines of 13 pixels fill a 480-pixel window
static const char TEXT[] =
    "The quick brown fox jumps over the lazy dog; 0123456789 !@#$%^&*() <>[]{} ~ end.";
static_assert(sizeof TEXT - 1 == 80, "an 80-character line");

static void library_lines() {
    setcolor(14);
    for (int i = 0; i < LINES; i++)
        outtextxy(0, 13 * i, TEXT);
}

static void direct_lines() {
    ALLEGRO_COLOR yellow = al_map_rgb(255, 255, 0);
    for (int i = 0; i < LINES; i++)
        al_draw_text(GLOBAL_FONT, yellow, 0, 13 * i, ALLEGRO_ALIGN_LEFT, TEXT);
}

// Times the drawing calls alone; the flip afterwards keeps the GPU queue short.
static double time_lines(void (*lines)()) {
    cleardevice();
    double start = now_ms();
    lines();
    double elapsed = now_ms() - start;
    update_display();
    return elapsed;
}

int main() {
    const int rounds = 500;
    initwindow(640, 480);
    initfont();
    for (int i = 0; i < 50; i++) { // warm up both paths
        time_lines(library_lines);
        time_lines(direct_lines);
    }
    std::vector<double> library, direct;
    // Which goes first changes every round: the frames alternate between the
    // window's two buffers, which need not cost the same, and each kind must
    // draw into both equally often.
    for (int i = 0; i < rounds; i++) {
        if (i % 2 == 0) {
            library.push_back(time_lines(library_lines));
            direct.push_back(time_lines(direct_lines));
        } else {
            direct.push_back(time_lines(direct_lines));
            library.push_back(time_lines(library_lines));
        }
    }
    closegraph();
    double lib = median(library) / LINES, dir = median(direct) / LINES;
    printf("text (80-character line, %d screens of %d lines each): outtextxy median %.4f ms, "
           "al_draw_text median %.4f ms, ratio %.3f (target <= 1.05)\n",
           rounds, LINES, lib, dir, lib / dir);
    return 0;
}
