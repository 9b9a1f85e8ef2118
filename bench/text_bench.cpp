// A screen of 80-character lines drawn with outtextxy and with al_draw_text
// called directly with the same font. The two kinds alternate so that both see
// the same machine and the same buffers. Then one line of a million
// characters against one of 80: the time of a call and the peak of memory
// while it runs. Run from the repository root (the font is in data/).
#include "bench_util.h"
#include "graphics_lib.h"
#include "proc_status.h"

#include <fstream>
#include <string>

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

// The peak of resident memory while lines(calls) runs, above what was
// resident before, in MB: the kernel's peak is set back to now first.
static double peak_growth_mb(void (*lines)(int), int calls) {
    std::ofstream("/proc/self/clear_refs") << "5";
    long before = proc_status_kb("VmRSS");
    lines(calls);
    return (proc_status_kb("VmHWM") - before) / 1024.0;
}

static std::string long_text;

static double time_long_lines(const char *text) {
    cleardevice();
    double start = now_ms();
    outtextxy(0, 100, text);
    double elapsed = now_ms() - start;
    update_display();
    return elapsed;
}

static void eighty_characters(int calls) {
    for (int i = 0; i < calls; i++)
        time_long_lines(TEXT);
}

static void a_million_characters(int calls) {
    for (int i = 0; i < calls; i++)
        time_long_lines(long_text.c_str());
}

// outtextxy of a million characters, of which 81 can show, against 80.
static void long_line() {
    const int calls = 200;
    for (int i = 0; i < 100000; i++)
        long_text += "0123456789";
    double short_peak = peak_growth_mb(eighty_characters, 20);
    double long_peak = peak_growth_mb(a_million_characters, 20);
    std::vector<double> short_ms, long_ms;
    for (int i = 0; i < calls; i++) {
        short_ms.push_back(time_long_lines(TEXT));
        long_ms.push_back(time_long_lines(long_text.c_str()));
    }
    printf("long text (one line of 1,000,000 characters against one of 80, %d calls each): "
           "outtextxy median %.4f ms against %.4f ms, ratio %.2f; peak memory while drawing "
           "%+.1f MB against %+.1f MB\n",
           calls, median(long_ms), median(short_ms), median(long_ms) / median(short_ms), long_peak,
           short_peak);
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
    double lib = median(library) / LINES, dir = median(direct) / LINES;
    printf("text (80-character line, %d screens of %d lines each): outtextxy median %.4f ms, "
           "al_draw_text median %.4f ms, ratio %.3f (target <= 1.05)\n",
           rounds, LINES, lib, dir, lib / dir);
    long_line();
    closegraph();
    return 0;
}
