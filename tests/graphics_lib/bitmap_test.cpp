// Bitmaps loaded from files the tests write themselves, drawn by the real
// Allegro under a virtual X display and read back.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"
#include "proc_status.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

static const Rgb BLACK{0, 0, 0}, RED{255, 0, 0}, GREEN{0, 255, 0}, BLUE{0, 0, 255},
    MAGENTA{255, 0, 255};

class Bitmaps : public TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        initwindow(64, 48);
        cleardevice();
    }
    void TearDown() override {
        closegraph();
        TempDirTest::TearDown();
    }

    // An image file of the given size: every pixel coloured by paint(x, y).
    std::string write_image(const char *name, int w, int h,
                            const std::function<ALLEGRO_COLOR(int, int)> &paint) {
        ALLEGRO_BITMAP *image = al_create_bitmap(w, h);
        ALLEGRO_BITMAP *target = al_get_target_bitmap();
        al_set_target_bitmap(image);
        al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                al_put_pixel(x, y, paint(x, y));
        al_unlock_bitmap(image);
        al_set_target_bitmap(target);
        std::string path = dir + "/" + name;
        EXPECT_TRUE(al_save_bitmap(path.c_str(), image));
        al_destroy_bitmap(image);
        return path;
    }
    std::string solid_image(const char *name, int w, int h, ALLEGRO_COLOR colour) {
        return write_image(name, w, h, [&](int, int) { return colour; });
    }
};

// Centred with the halving truncated: an odd size puts the extra pixel on the
// right and below.
TEST_F(Bitmaps, AreDrawnCentredOnThePoint) {
    struct Case {
        int w, h, left, top;
    } cases[] = {{5, 3, 8, 9}, {4, 4, 8, 8}, {1, 1, 10, 10}, {6, 7, 7, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        ALLEGRO_BITMAP *image =
            load_bitmap(solid_image("a.tga", c.w, c.h, al_map_rgb(255, 0, 0)).c_str());
        ASSERT_NE(image, nullptr);
        cleardevice();
        draw_bitmap(image, 10, 10);
        destroy_bitmap(image);
        Image back = read_back_buffer();
        EXPECT_EQ(back.count(RED), c.w * c.h);
        EXPECT_EQ(back.at(c.left, c.top), RED);
        EXPECT_EQ(back.at(c.left + c.w - 1, c.top + c.h - 1), RED);
        EXPECT_EQ(back.at(c.left - 1, c.top), BLACK);
        EXPECT_EQ(back.at(c.left, c.top - 1), BLACK);
    }
}

// A red frame of magenta with a blue middle, over a green rectangle.
TEST_F(Bitmaps, AKeyedColourLetsWhatIsBehindShowThrough) {
    std::string path = write_image("a.tga", 6, 6, [](int x, int y) {
        if (x == 0 || y == 0)
            return al_map_rgb(255, 0, 0);
        bool middle = x >= 2 && x <= 3 && y >= 2 && y <= 3;
        return middle ? al_map_rgb(0, 0, 255) : al_map_rgb(255, 0, 255);
    });
    ALLEGRO_BITMAP *keyed = load_bitmap(path.c_str());
    ALLEGRO_BITMAP *plain = load_bitmap(path.c_str());
    ASSERT_NE(keyed, nullptr);
    ASSERT_NE(plain, nullptr);
    make_image_background_transparent(keyed, 255, 0, 255);

    filled_rectangle(0, 0, 63, 47, 2);
    draw_bitmap(keyed, 20, 20); // spans 17..22 both ways
    draw_bitmap(plain, 40, 20);
    Image back = read_back_buffer();
    EXPECT_EQ(back.at(18, 18), GREEN);
    EXPECT_EQ(back.at(22, 22), GREEN);
    EXPECT_EQ(back.at(19, 19), BLUE);
    EXPECT_EQ(back.at(17, 20), RED);
    EXPECT_EQ(back.count(MAGENTA), 21) << "only the unkeyed copy shows magenta";
    destroy_bitmap(keyed);
    destroy_bitmap(plain);
}

// Components keep their low eight bits, as everywhere in the library.
TEST_F(Bitmaps, TheKeyColourKeepsTheLowEightBitsOfEachComponent) {
    ALLEGRO_BITMAP *image =
        load_bitmap(solid_image("a.tga", 3, 3, al_map_rgb(255, 0, 255)).c_str());
    ASSERT_NE(image, nullptr);
    make_image_background_transparent(image, 255 + 256, 256, 255);
    draw_bitmap(image, 10, 10);
    EXPECT_EQ(read_back_buffer().count(BLACK), 64 * 48);
    destroy_bitmap(image);
}

TEST_F(Bitmaps, AFileThatCannotBeReadGivesNoneAndPrintsNothing) {
    EXPECT_EQ(init_bitmap(), nullptr);
    std::string missing = dir + "/none.png";
    std::string not_an_image = dir + "/a.tga";
    FILE *f = fopen(not_an_image.c_str(), "w");
    fputs("not an image", f);
    fclose(f);
    for (const std::string &path : {missing, not_an_image}) {
        ChildResult child = run_in_child([&] {
            if (load_bitmap(path.c_str()) != nullptr)
                exit(3);
        });
        EXPECT_TRUE(child.exited) << path;
        EXPECT_EQ(child.status, 0) << path;
        EXPECT_EQ(child.out, "") << path;
        EXPECT_EQ(child.err, "") << path;
    }
}

// Colours that no image format packs much, from the pixel's place.
static ALLEGRO_COLOR noise(int x, int y) {
    unsigned h = (unsigned)x * 73856093u ^ (unsigned)y * 19349663u;
    h *= 2654435761u;
    return al_map_rgb(h >> 24, (h >> 16) & 0xFF, (h >> 8) & 0xFF);
}

// A PNG cut short after its header: Allegro alone returned none but kept the
// bitmap it had begun, locked: over half a megabyte here each time, and the next
// closegraph waited for ever to convert it. A whole PNG still loads, with
// its pixels as written. (On Windows Allegro reads images with the system's
// decoder, which decides: Wine's gives a cut PNG's rows as a picture, which
// is freed here.)
TEST_F(Bitmaps, APngCutShortGivesNoneAndLeavesNothingBehind) {
    std::string whole = write_image("whole.png", 300, 300, noise);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string cut = dir + "/cut.png";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

    ALLEGRO_BITMAP *image = load_bitmap(whole.c_str());
    ASSERT_NE(image, nullptr);
    draw_bitmap(image, 32, 24); // its pixel (150, 150) at (32, 24)
    destroy_bitmap(image);
    ALLEGRO_COLOR written = noise(150, 150);
    unsigned char r, g, b;
    al_unmap_rgb(written, &r, &g, &b);
    EXPECT_EQ(read_back_buffer().at(32, 24), (Rgb{r, g, b}));

#ifdef _WIN32
    const bool none = false;
#else
    const bool none = true;
#endif
    auto load_cut = [&] {
        ALLEGRO_BITMAP *picture = load_bitmap(cut.c_str());
        if (picture && none)
            exit(3);
        destroy_bitmap(picture);
    };
    ChildResult child = run_in_child([&] {
        for (int i = 0; i < 3; i++) // what a first load keeps for good, taken
            load_cut();
        long before = memory_in_use_kb();
        for (int i = 0; i < 10; i++)
            load_cut();
        printf("memory grew by %ld kB\n", memory_in_use_kb() - before);
        fflush(stdout);
        closegraph();
        printf("closegraph returned\n");
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.status;
    EXPECT_EQ(child.status, 0);
    long grew_kb = -1;
    ASSERT_EQ(sscanf(child.out.c_str(), "memory grew by %ld kB", &grew_kb), 1) << child.out;
    EXPECT_LT(grew_kb, 1500) << "in 10 failed loads of a 300 x 300 picture";
    EXPECT_NE(child.out.find("closegraph returned\n"), std::string::npos) << child.out;
    EXPECT_EQ(child.err, "");
}
