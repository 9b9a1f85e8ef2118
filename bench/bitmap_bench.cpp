// load_bitmap of a PNG: the memory of the process before and after 100 loads
// of a PNG cut short, which fail; and the time of loading the whole PNG
// through the library, which reads it with libpng itself, against
// al_load_bitmap alone, alternating. A 2000 x 2000 picture of noise, made in a
// temporary directory and removed afterwards.
#include "bench_util.h"
#include "graphics_lib.h"
#include "proc_status.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

static const int kSide = 2000, kFailedLoads = 100, kRounds = 9;

static std::string make_noise_png(const std::string &name) {
    ALLEGRO_BITMAP *image = al_create_bitmap(kSide, kSide);
    ALLEGRO_BITMAP *target = al_get_target_bitmap();
    al_set_target_bitmap(image);
    al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
    unsigned state = 1;
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
            state = state * 1103515245u + 12345u;
            al_put_pixel(x, y, al_map_rgb(state >> 24, state >> 16, state >> 8));
        }
    al_unlock_bitmap(image);
    al_set_target_bitmap(target);
    al_save_bitmap(name.c_str(), image);
    al_destroy_bitmap(image);
    std::ifstream in(name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

template <class Load> static double timed_load(Load load, const std::string &name) {
    double start = now_ms();
    ALLEGRO_BITMAP *image = load(name.c_str());
    double elapsed = now_ms() - start;
    al_destroy_bitmap(image);
    return elapsed;
}

int main() {
    char pattern[] = "/tmp/bitmap_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    std::string dir = pattern, whole = dir + "/whole.png", cut = dir + "/cut.png";
    initwindow(64, 64);
    std::string bytes = make_noise_png(whole);
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    load_bitmap(cut.c_str()); // what a first load keeps for good, taken
    long before = proc_status_kb("VmRSS");
    int loaded = 0;
    for (int i = 0; i < kFailedLoads; i++)
        loaded += load_bitmap(cut.c_str()) != nullptr;
    long after = proc_status_kb("VmRSS");
    double close_start = now_ms();
    closegraph();
    double close_ms = now_ms() - close_start;
    printf("failed loads (%d of a %d x %d PNG cut to half of its %zu kB, %d loaded): resident "
           "memory %.1f MB before, %.1f MB after; closegraph then %.1f ms\n",
           kFailedLoads, kSide, kSide, bytes.size() / 1024, loaded, before / 1024.0, after / 1024.0,
           close_ms);

    initwindow(64, 64);
    std::vector<double> library, direct;
    for (int round = 0; round < kRounds; round++) {
        double l = timed_load(load_bitmap, whole);
        double d = timed_load(al_load_bitmap, whole);
        library.push_back(l);
        direct.push_back(d);
    }
    closegraph();
    printf("whole PNG load (%d x %d, median of %d): load_bitmap %.1f ms, al_load_bitmap %.1f ms, "
           "ratio %.2f\n",
           kSide, kSide, kRounds, median(library), median(direct),
           median(library) / median(direct));
    std::string clean = "rm -rf '" + dir + "'";
    return system(clean.c_str());
}
