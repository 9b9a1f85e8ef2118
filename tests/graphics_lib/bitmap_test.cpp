// Bitmaps loaded from files the tests write themselves, drawn by the real
// Allegro under a virtual X display and read back.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"
#include "proc_status.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::string_literals;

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

// Linux reads a PNG with libpng in the library itself; Windows with the
// system's decoder, through Allegro, which these tests would only compare
// with itself.
#ifndef _WIN32

namespace {

// A PNG written byte by byte, so that a file can hold what libpng's writer
// would not write: a chunk with a wrong CRC, a tRNS chunk against the rules.
// The image data is stored, not compressed.
struct PngRecipe {
    int width, height, bit_depth, colour_type;
    bool interlaced;
    std::vector<std::string> chunks; // whole chunks, between IHDR and IDAT
};

std::string big_endian(uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

uint32_t crc32(const std::string &bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; bit++)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

std::string chunk(const char *type, const std::string &data, bool crc_right = true) {
    std::string typed = type + data;
    return big_endian((uint32_t)data.size()) + typed + big_endian(crc32(typed) ^ !crc_right);
}

// A zlib stream of stored deflate blocks.
std::string zlib_stored(const std::string &data) {
    std::string out = "\x78\x01";
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    do {
        size_t n = std::min<size_t>(data.size() - at, 65535);
        bool last = at + n == data.size();
        out += char(last);
        out += {char(n), char(n >> 8), char(~n), char(~n >> 8)};
        out += data.substr(at, n);
        at += n;
    } while (at < data.size());
    return out + big_endian(b << 16 | a);
}

int channels_of(int colour_type) {
    return colour_type == 2 ? 3 : colour_type == 4 ? 2 : colour_type == 6 ? 4 : 1;
}

// Sample c of pixel (x, y): values spread over the whole range of the depth.
unsigned sample(const PngRecipe &png, int x, int y, int c) {
    unsigned h = ((unsigned)x * 73856093u ^ (unsigned)y * 19349663u ^ (unsigned)c * 83492791u);
    h *= 2654435761u;
    return (h >> 8) & ((1u << png.bit_depth) - 1);
}

// One scanline of the pixels at columns x0, x0 + dx, ... of row y.
std::string scanline(const PngRecipe &png, int y, int x0, int dx) {
    std::string line(1, '\0'); // filter: none
    unsigned bits = 0, held = 0;
    for (int x = x0; x < png.width; x += dx)
        for (int c = 0; c < channels_of(png.colour_type); c++) {
            unsigned value = sample(png, x, y, c);
            if (png.bit_depth == 16) {
                line += {char(value >> 8), char(value)};
                continue;
            }
            held = held << png.bit_depth | value;
            bits += png.bit_depth;
            if (bits == 8) {
                line += char(held);
                bits = held = 0;
            }
        }
    if (bits)
        line += char(held << (8 - bits));
    return line;
}

std::string png_file(const PngRecipe &png) {
    struct Pass {
        int x0, y0, dx, dy;
    };
    std::vector<Pass> passes = {{0, 0, 1, 1}};
    if (png.interlaced) // Adam7
        passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string data;
    for (const Pass &p : passes)
        if (p.x0 < png.width)
            for (int y = p.y0; y < png.height; y += p.dy)
                data += scanline(png, y, p.x0, p.dx);
    std::string header = big_endian(png.width) + big_endian(png.height) + char(png.bit_depth) +
                         char(png.colour_type) + '\0' + '\0' + char(png.interlaced);
    std::string file = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header);
    for (const std::string &c : png.chunks)
        file += c;
    return file + chunk("IDAT", zlib_stored(data)) + chunk("IEND", "");
}

// A palette of n colours, and alphas for the first n of them.
std::string palette(int n) {
    std::string rgb;
    for (int i = 0; i < 3 * n; i++)
        rgb += char(i * 89 + 17);
    return chunk("PLTE", rgb);
}

std::string palette_alphas(int n) {
    std::string alphas;
    for (int i = 0; i < n; i++)
        alphas += char(i * 53);
    return chunk("tRNS", alphas);
}

// A tRNS chunk that makes the colour of pixel (0, 0) transparent.
std::string first_pixel_transparent(int bit_depth, int colour_type) {
    PngRecipe png = {1, 1, bit_depth, colour_type, false, {}};
    std::string colour;
    for (int c = 0; c < channels_of(colour_type); c++)
        colour += {char(sample(png, 0, 0, c) >> 8), char(sample(png, 0, 0, c))};
    return chunk("tRNS", colour);
}

const std::string GAMMA_1 = chunk("gAMA", big_endian(100000)), SRGB = chunk("sRGB", "\0"s);

// Every pixel as Allegro keeps it, in RGBA bytes.
std::vector<unsigned char> rgba_of(ALLEGRO_BITMAP *image) {
    int w = al_get_bitmap_width(image), h = al_get_bitmap_height(image);
    std::vector<unsigned char> bytes;
    ALLEGRO_LOCKED_REGION *lock =
        al_lock_bitmap(image, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    for (int y = 0; lock && y < h; y++) {
        const unsigned char *row = (const unsigned char *)lock->data + y * lock->pitch;
        bytes.insert(bytes.end(), row, row + 4 * w);
    }
    if (lock)
        al_unlock_bitmap(image);
    return bytes;
}

} // namespace

// The library reads a PNG itself; its pixels are those of Allegro's own
// reader, byte for byte, whatever the PNG holds and however it is read.
TEST_F(Bitmaps, EveryKindOfPngHasThePixelsOfAllegrosOwnReader) {
    const struct {
        const char *what;
        PngRecipe png;
        int bitmap_flags = 0;
        const char *screen_gamma = nullptr; // Allegro's configuration
    } cases[] = {
        {"grey, 1 bit", {13, 11, 1, 0, false, {}}},
        {"grey, 16 bits", {13, 11, 16, 0, false, {}}},
        {"grey, one value transparent", {13, 11, 8, 0, false, {first_pixel_transparent(8, 0)}}},
        {"grey and alpha", {13, 11, 8, 4, false, {}}},
        {"RGB, 16 bits, one colour transparent",
         {13, 11, 16, 2, false, {first_pixel_transparent(16, 2)}}},
        {"palette of 4, 2 bits, half with alpha",
         {13, 11, 2, 3, false, {palette(4), palette_alphas(2)}}},
        {"palette of 256, interlaced", {13, 11, 8, 3, true, {palette(256), palette_alphas(100)}}},
        {"RGBA, interlaced", {13, 11, 8, 6, true, {}}},
        {"RGBA, 16 bits", {13, 11, 16, 6, false, {}}},
        {"RGBA, alpha not multiplied in",
         {13, 11, 8, 6, false, {}},
         ALLEGRO_NO_PREMULTIPLIED_ALPHA},
        {"RGB with a gamma", {13, 11, 8, 2, false, {GAMMA_1}}},
        // Allegro's own reader lets libpng warn here that the two do not match.
        {"RGB in sRGB, which overrides the gamma", {13, 11, 8, 2, false, {SRGB, GAMMA_1}}},
        {"palette with a gamma", {13, 11, 4, 3, false, {GAMMA_1, palette(16)}}},
        {"grey with a gamma, for a screen gamma configured",
         {13, 11, 8, 0, false, {GAMMA_1}},
         0,
         "1.5"},
    };
    ALLEGRO_CONFIG *config = al_get_system_config();
    int flags = al_get_new_bitmap_flags();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir + "/a.png";
        std::ofstream(path, std::ios::binary) << png_file(c.png);
        al_set_new_bitmap_flags(flags | c.bitmap_flags);
        if (c.screen_gamma)
            al_set_config_value(config, "image", "png_screen_gamma", c.screen_gamma);
        ALLEGRO_BITMAP *ours = load_bitmap(path.c_str());
        ALLEGRO_BITMAP *allegros = al_load_bitmap(path.c_str());
        al_remove_config_key(config, "image", "png_screen_gamma");
        al_set_new_bitmap_flags(flags);
        ASSERT_NE(allegros, nullptr) << "a fixture Allegro cannot read";
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(al_get_bitmap_width(ours), c.png.width);
        EXPECT_EQ(al_get_bitmap_height(ours), c.png.height);
        EXPECT_EQ(al_get_bitmap_flags(ours), al_get_bitmap_flags(allegros));
        EXPECT_EQ(al_get_bitmap_format(ours), al_get_bitmap_format(allegros));
        std::vector<unsigned char> pixels = rgba_of(ours), expected = rgba_of(allegros);
        ASSERT_EQ(pixels.size(), expected.size());
        EXPECT_EQ(std::mismatch(pixels.begin(), pixels.end(), expected.begin()).first -
                      pixels.begin(),
                  (long)pixels.size())
            << "the first byte that differs";
        destroy_bitmap(ours);
        destroy_bitmap(allegros);
    }
}

// A valid PNG may hold what libpng warns of and reads past: a chunk with a
// wrong CRC, which it skips; a tRNS chunk against the rules, which it
// ignores. Allegro's reader let libpng print those warnings on the error
// stream. The picture loads without a word, the same as without that chunk.
TEST_F(Bitmaps, APngThatLibpngWarnsOfLoadsWithoutAWord) {
    const struct {
        const char *what;
        int colour_type;
        std::string chunk; // what libpng warns of
    } cases[] = {
        {"a tEXt chunk whose CRC is wrong", 2, chunk("tEXt", "Comment\0made by hand"s, false)},
        {"a tRNS chunk of the wrong length", 0, chunk("tRNS", "\0\x2a\0"s)},
        {"a tRNS chunk in an image with alpha", 6, chunk("tRNS", "\0\x2a"s)},
    };
    for (const auto &c : cases) {
        PngRecipe png = {13, 11, 8, c.colour_type, false, {}};
        std::string plain = dir + "/plain.png", warned = dir + "/warned.png";
        std::ofstream(plain, std::ios::binary) << png_file(png);
        png.chunks = {c.chunk};
        std::ofstream(warned, std::ios::binary) << png_file(png);
        ChildResult child = run_in_child([&] {
            ALLEGRO_BITMAP *image = load_bitmap(warned.c_str());
            ALLEGRO_BITMAP *without = al_load_bitmap(plain.c_str());
            if (!image || !without)
                exit(3);
            if (rgba_of(image) != rgba_of(without))
                exit(4);
        });
        EXPECT_TRUE(child.exited && child.status == 0) << c.what << ": " << child.status;
        EXPECT_EQ(child.out, "") << c.what;
        EXPECT_EQ(child.err, "") << c.what;
    }
}

#endif
