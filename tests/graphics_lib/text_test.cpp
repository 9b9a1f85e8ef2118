// Text in the bitmap font, read back from the real Allegro under a virtual X display.
#include "child.h"
#include "graphics_lib.h"
#include "pixels.h"
#include "proc_status.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

static const Rgb BLACK{0, 0, 0}, YELLOW{255, 255, 0}, WHITE{255, 255, 255};
static const int GLYPH_W = 8, GLYPH_H = 13;

// The smallest box around every pixel that is not black.
struct Box {
    int left, top, right, bottom; // right and bottom exclusive; empty when left == right
};

static Box ink_box(const Image &image) {
    Box box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
            if (image.at(x, y) != BLACK) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    if (box.right == 0)
        box = {0, 0, 0, 0};
    return box;
}

// The lit pixels of one glyph cell, as a string of '#' and '.'.
static std::string cell(const Image &image, int left, int top) {
    std::string pattern;
    for (int y = top; y < top + GLYPH_H; y++)
        for (int x = left; x < left + GLYPH_W; x++)
            pattern += image.at(x, y) == BLACK ? '.' : '#';
    return pattern;
}

// At most that many MB more address space for this process, where the system can say so.
static void limit_memory_growth_mb(int megabytes) {
#ifndef _WIN32
    rlim_t limit = ((rlim_t)proc_status_kb("VmSize") << 10) + ((rlim_t)megabytes << 20);
    struct rlimit memory = {limit, limit};
    setrlimit(RLIMIT_AS, &memory);
#else
    (void)megabytes;
#endif
}

class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(chdir(SOURCE_ROOT), 0);
        initwindow(320, 120);
        initfont();
        cleardevice();
    }
    void TearDown() override {
        closegraph();
    }
};

TEST_F(Text, IsDrawnInTheCurrentColourFromTheGivenTopLeft) {
    setcolor(14);
    outtextxy(10, 20, "Score");
    Image back = read_back_buffer();
    Box box = ink_box(back);
    EXPECT_GE(box.left, 10);
    EXPECT_GE(box.top, 20);
    EXPECT_LE(box.right, 10 + 5 * GLYPH_W);
    EXPECT_LE(box.bottom, 20 + GLYPH_H);
    EXPECT_LE(box.left, 10 + 1) << "the S starts at the left of its cell";
    int lit = back.count(YELLOW);
    EXPECT_GT(lit, 40);
    EXPECT_EQ(lit + back.count(BLACK), 320 * 120) << "every lit pixel is the current colour";
}

// Text is drawn as it stands: a format directive would eat the '%' or read
// arguments that are not there.
TEST_F(Text, PercentSignsAreDrawnAsThemselves) {
    outtextxy(10, 10, "100%");
    outtextxy(10, 40, "%");
    outtextxy(10, 70, "%s%d%%");
    Image back = read_back_buffer();
    std::string percent = cell(back, 10, 40);
    ASSERT_NE(percent.find('#'), std::string::npos);
    EXPECT_EQ(cell(back, 10 + 3 * GLYPH_W, 10), percent);
    for (int i = 0; i < 6; i += 2)
        EXPECT_EQ(cell(back, 10 + i * GLYPH_W, 70), percent) << "character " << i;
    EXPECT_NE(cell(back, 10 + GLYPH_W, 70), percent) << "the s after the first %";
}

// Every printable character is in the font, one fixed cell wide, and every one
// but the space leaves ink.
TEST_F(Text, TheFontCoversPrintableAscii) {
    for (char c = ' '; c <= '~'; c++) {
        const char text[2] = {c, 0};
        EXPECT_EQ(al_get_text_width(GLOBAL_FONT, text), GLYPH_W) << "'" << c << "'";
        cleardevice();
        outtextxy(0, 0, text);
        Box box = ink_box(read_back_buffer());
        if (c == ' ') {
            EXPECT_EQ(box.right, 0);
        } else {
            EXPECT_GT(box.right, 0) << "'" << c << "' drew nothing";
            EXPECT_LE(box.right, GLYPH_W) << "'" << c << "'";
            EXPECT_LE(box.bottom, GLYPH_H) << "'" << c << "'";
        }
    }
    EXPECT_EQ(al_get_font_line_height(GLOBAL_FONT), GLYPH_H);
}

// Allegro reads text as UTF-8 and trusts it: it stops at some bytes that are
// not UTF-8, and for a code point past U+10FFFF it draws the same character
// for ever while its buffers grow. Each part of the text that is not UTF-8
// must show as one missing-glyph mark ('^' in this font) with the rest of the
// text drawn after it, and well-formed text as it stands: U+10FFFF, which the
// font has no glyph for either, as one mark.
TEST_F(Text, BytesThatAreNotUtf8ShowAsOneMarkForEachUnreadablePart) {
    const struct {
        const char *what, *text, *looks_like;
    } cases[] = {
        {"a code point past U+10FFFF", "A\xF4\x90\x80\x80Z", "A^^^^Z"},
        {"a lone continuation byte", "A\x80Z", "A^Z"},
        {"an overlong two-byte form", "A\xC0\xAFZ", "A^^Z"},
        {"an overlong three-byte form", "A\xE0\x80\xAFZ", "A^^^Z"},
        {"a surrogate", "A\xED\xA0\x80Z", "A^^^Z"},
        {"bytes that start nothing", "A\xF5\xFFZ", "A^^Z"},
        {"a sequence cut short by the next character", "A\xE2\x82Z", "A^Z"},
        {"a sequence cut short by the end", "AZ\xF0\x9F\x98", "AZ^"},
        {"U+10FFFF, well-formed", "A\xF4\x8F\xBF\xBFZ", "A^Z"},
    };
    // In a child that may map no more than 4 GB more: given the first case as
    // it stands, Allegro takes memory until the process dies (on Windows,
    // without such a limit, until the child's time runs out).
    ChildResult child = run_in_child([&] {
        limit_memory_growth_mb(4096);
        for (const auto &c : cases) {
            cleardevice();
            outtextxy(0, 0, c.text);
            outtextxy(0, 2 * GLYPH_H, c.looks_like);
            Image back = read_back_buffer();
            bool same = true;
            for (int y = 0; y < GLYPH_H; y++)
                for (int x = 0; x < 320; x++)
                    same = same && back.at(x, y) == back.at(x, y + 2 * GLYPH_H);
            printf("%s: %s\n", c.what, same ? "as expected" : "different");
        }
    });
    std::string expected;
    for (const auto &c : cases)
        expected += std::string(c.what) + ": as expected\n";
    EXPECT_TRUE(child.exited) << "ended by signal " << child.status;
    EXPECT_EQ(child.out, expected);
}

// A text far longer than the window: the characters that can show are drawn
// at their places in the whole, the same pixels as that part drawn alone,
// and no more. Allegro alone lays out and holds every character of a text
// (300 MB for a million); with at most half a GB more memory, this text of
// four million ended the program.
TEST_F(Text, ALongTextDrawsWhatCanShowOfItAndNoMore) {
    const size_t none = std::string::npos;
    const struct {
        const char *what;
        std::string start; // then the digits, 400,000 times over
        int x;
        std::string shows; // then the digits from `from` (none: no digit), drawn at shown_x
        size_t from;
        int shown_x;
    } cases[] = {
        {"from the left edge", "", 0, "", 0, 0},
        {"from far to the left, the first glyph cut by the edge", "", -8 * 5003 - 3, "", 5003, -3},
        {"beyond the right edge", "", 330, "", none, 330},
        {"bytes that are not UTF-8 where it shows", "A\x80Z", 0, "A\x80Z", 0, 0},
        {"bytes that are not UTF-8 before it shows", "\xF4\x90\x80\x80", -24, "\x80", 0, 0},
    };
    std::string digits;
    for (int i = 0; i < 400000; i++)
        digits += "0123456789";
    ChildResult child = run_in_child([&] {
        limit_memory_growth_mb(512);
        for (const auto &c : cases) {
            cleardevice();
            outtextxy(c.x, 10, (c.start + digits).c_str());
            Image whole = read_back_buffer();
            cleardevice();
            std::string shows = c.shows + (c.from == none ? "" : digits.substr(c.from, 50));
            outtextxy(c.shown_x, 10, shows.c_str());
            Image part = read_back_buffer();
            bool inked = shows.empty() == (part.count(BLACK) == 320 * 120);
            printf("%s: %s\n", c.what,
                   whole.pixels == part.pixels && inked ? "as expected" : "different");
        }
    });
    std::string expected;
    for (const auto &c : cases)
        expected += std::string(c.what) + ": as expected\n";
    EXPECT_TRUE(child.exited) << "ended by signal " << child.status;
    EXPECT_EQ(child.out, expected);
}

class TextWithoutFont : public TempDirTest {};

TEST_F(TextWithoutFont, ExplainsWhereTheDataFolderGoesAndExitsWithOne) {
    if (access(INSTALLED_FONT, R_OK) == 0)
        GTEST_SKIP() << "a font is installed where this build's library looks: " INSTALLED_FONT;
    ChildResult child = run_in_child([&] {
        if (chdir(dir.c_str()) != 0) // no data/ folder here
            exit(99);
        initwindow(100, 100);
        initfont();
        printf("initfont returned\n");
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.status, 1);
    EXPECT_EQ(child.out, "\nFailed to load fixed_font.tga\n"
                         "\nYou must be running programs with outtextxy outside Code::Blocks IDE"
                         "\nouttextxy requires predefined fonts. You need to copy the data folder"
                         "\ninto the folder where your .exe file is\n");
}
