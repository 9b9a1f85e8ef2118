// Every shape call: where it draws, in which colour, and where it leaves the
// current position. Drawn with the real Allegro and read back from the back buffer.
#include "graphics_lib.h"
#include "pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

const Rgb BLACK{0, 0, 0}, YELLOW{255, 255, 0}, RED{255, 0, 0}, GREEN{0, 255, 0},
    MAGENTA{255, 0, 255}, BROWN{139, 69, 19}, CYAN{0, 255, 255};

struct Point {
    int x, y;
};

struct ShapeCase {
    const char *name;
    std::function<void()> draw;
    Rgb colour;             // the colour the shape must be drawn in
    std::vector<Point> on;  // points on the shape (within a pixel)
    std::vector<Point> off; // points the shape must leave alone
    Point position;         // current position afterwards
};

class Shapes : public ::testing::Test {
  protected:
    void SetUp() override {
        initwindow(400, 300);
        setcolor(14); // outline calls draw yellow
        cleardevice();
    }
    void TearDown() override {
        closegraph();
    }
};

void check(const ShapeCase &c) {
    SCOPED_TRACE(c.name);
    cleardevice();
    moveto(-1, -1);
    c.draw();
    Image back = read_back_buffer();
    for (Point p : c.on)
        EXPECT_TRUE(back.lit_near(p.x, p.y, c.colour)) << "not drawn at " << p.x << "," << p.y;
    for (Point p : c.off)
        EXPECT_EQ(back.at(p.x, p.y), BLACK) << "drawn at " << p.x << "," << p.y;
    EXPECT_EQ(GLOBAL_X, c.position.x);
    EXPECT_EQ(GLOBAL_Y, c.position.y);
    EXPECT_EQ(RGB.r, 255u) << "current colour changed";
    EXPECT_EQ(RGB.b, 0u) << "current colour changed";
}

} // namespace

TEST_F(Shapes, EachCallDrawsInPlaceAndMovesTheCurrentPosition) {
    // Allegro measures angles clockwise from the right on the screen.
    const ShapeCase cases[] = {
        {"circle",
         [] { circle(100, 100, 20, 1); },
         YELLOW,
         {{120, 100}, {80, 100}, {100, 80}, {100, 120}},
         {{100, 100}, {110, 100}},
         {100, 100}},
        {"rectangle",
         [] { rectangle(10, 20, 30, 40, 2); },
         YELLOW,
         {{10, 30}, {30, 30}, {20, 20}, {20, 40}},
         {{20, 30}},
         {30, 40}},
        {"rectangle, corners swapped",
         [] { rectangle(30, 40, 10, 20, 1); },
         YELLOW,
         {{10, 30}, {30, 30}},
         {{20, 30}},
         {10, 20}},
        {"ellipse",
         [] { ellipse(200, 100, 40, 20, 1); },
         YELLOW,
         {{240, 100}, {160, 100}, {200, 80}, {200, 120}},
         {{200, 100}, {230, 100}, {200, 75}},
         {200, 100}},
        {"arc, quarter",
         [] { arc(100, 150, 50, 0, 90, 1); },
         YELLOW,
         {{150, 150}, {135, 185}, {100, 200}},
         {{50, 150}, {100, 100}, {65, 115}, {135, 115}},
         {100, 150}},
        {"arc, half",
         [] { arc(100, 150, 50, 90, 180, 1); },
         YELLOW,
         {{100, 200}, {50, 150}, {100, 100}, {65, 115}},
         {{150, 150}, {135, 185}, {135, 115}},
         {100, 150}},
        {"line",
         [] { line(1, 2, 61, 42, 1); },
         YELLOW,
         {{1, 2}, {31, 22}, {61, 42}},
         {{31, 35}},
         {61, 42}},
        {"lineto from the position of the last call",
         [] {
             moveto(0, 0);
             lineto(50, 60, 1);
         },
         YELLOW,
         {{25, 30}, {50, 60}},
         {{40, 20}},
         {50, 60}},
        {"filled_circle",
         [] { filled_circle(200, 200, 20, 4); },
         RED,
         {{200, 200}, {215, 200}},
         {{200, 225}},
         {200, 200}},
        {"filled_rectangle",
         [] { filled_rectangle(10, 10, 40, 30, 2); },
         GREEN,
         {{11, 11}, {25, 20}, {38, 28}},
         {{45, 20}, {25, 35}},
         {40, 30}},
        {"filled_triangle",
         [] { filled_triangle(100, 100, 160, 100, 130, 150, 5); },
         MAGENTA,
         {{130, 110}, {130, 140}},
         {{105, 140}, {155, 140}},
         {130, 150}},
        {"filled_ellipse",
         [] { filled_ellipse(300, 200, 50, 20, 6); },
         BROWN,
         {{300, 200}, {340, 200}},
         {{300, 230}, {260, 185}},
         {300, 200}},
    };
    for (const ShapeCase &c : cases)
        check(c);
}

// A negative radius is no reason to end the program (Allegro asserts on it):
// the shape has no points, so nothing is drawn, and the position still moves.
TEST_F(Shapes, ANegativeRadiusDrawsNothingAndStillMovesThePosition) {
    const struct {
        const char *name;
        void (*draw)();
        Point position;
    } cases[] = {
        {"circle", [] { circle(100, 100, -20, 1); }, {100, 100}},
        {"filled_circle", [] { filled_circle(110, 120, -1, 4); }, {110, 120}},
        {"ellipse, x radius", [] { ellipse(200, 100, -40, 20, 1); }, {200, 100}},
        {"ellipse, y radius", [] { ellipse(210, 100, 40, -20, 3); }, {210, 100}},
        {"filled_ellipse, x radius", [] { filled_ellipse(300, 200, -50, 20, 6); }, {300, 200}},
        {"filled_ellipse, y radius", [] { filled_ellipse(310, 200, 50, -20, 6); }, {310, 200}},
        {"arc", [] { arc(100, 150, -50, 0, 90, 1); }, {100, 150}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        moveto(-1, -1);
        c.draw();
        EXPECT_EQ(read_back_buffer().count(BLACK), 400 * 300) << "something was drawn";
        EXPECT_EQ(GLOBAL_X, c.position.x);
        EXPECT_EQ(GLOBAL_Y, c.position.y);
    }
}

TEST_F(Shapes, LinetoAfterCleardeviceStartsAtTheTopLeft) {
    moveto(100, 100);
    cleardevice();
    lineto(50, 60, 1);
    Image back = read_back_buffer();
    EXPECT_TRUE(back.lit_near(0, 0, YELLOW));
    EXPECT_TRUE(back.lit_near(25, 30, YELLOW));
}

TEST_F(Shapes, LinetoChainsJoinedSegments) {
    moveto(10, 10);
    lineto(60, 10, 1);
    lineto(60, 60, 1);
    Image back = read_back_buffer();
    EXPECT_TRUE(back.lit_near(35, 10, YELLOW));
    EXPECT_TRUE(back.lit_near(60, 35, YELLOW));
    EXPECT_EQ(back.at(35, 35), BLACK) << "a chained lineto started somewhere else";
    EXPECT_EQ(GLOBAL_X, 60);
    EXPECT_EQ(GLOBAL_Y, 60);
}

// A following lineto starts where each call left the current position.
TEST_F(Shapes, LinetoStartsWhereTheLastShapeLeftThePosition) {
    const struct {
        const char *name;
        void (*draw)();
        Point start;
    } cases[] = {
        {"rectangle", [] { rectangle(10, 20, 30, 40, 2); }, {30, 40}},
        {"circle", [] { circle(100, 100, 5, 1); }, {100, 100}},
        {"filled_triangle", [] { filled_triangle(0, 0, 10, 0, 5, 8, 2); }, {5, 8}},
        {"line", [] { line(1, 2, 3, 4, 1); }, {3, 4}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cleardevice();
        c.draw();
        setcolor(3);
        lineto(c.start.x + 80, c.start.y + 120, 1);
        setcolor(14);
        Image back = read_back_buffer();
        EXPECT_TRUE(back.lit_near(c.start.x + 40, c.start.y + 60, CYAN));
    }
}

TEST_F(Shapes, FilledCallsNeitherUseNorChangeTheCurrentColour) {
    setcolor(3);
    filled_circle(200, 150, 20, 4);
    circle(200, 150, 40, 1);
    Image back = read_back_buffer();
    EXPECT_EQ(back.at(200, 150), RED);
    EXPECT_TRUE(back.lit_near(240, 150, CYAN));
}

TEST_F(Shapes, FillColoursOutsideThePaletteDrawBlack) {
    setbkcolor(15);
    cleardevice();
    filled_rectangle(10, 10, 50, 50, 99);
    EXPECT_EQ(read_back_buffer().at(30, 30), BLACK);
}

// An arc longer than a turn lights exactly the pixels of one turn the same way
// round. Allegro alone counts the segments of a thick arc of millions of turns
// into an overflow and writes past its buffer; one of no length that is a
// number has no points.
TEST_F(Shapes, AnArcOfManyTurnsDrawsAsOneTurn) {
    const struct {
        double length, one_turn;
        int thickness;
    } cases[] = {
        {5e9, 360, 3}, {-5e9, -360, 3}, {INFINITY, 360, 3}, {720.5, 360, 2}, {5e9, 360, 0},
    };
    auto drawn = [](double length, int thickness) {
        cleardevice();
        arc(200, 150, 100, 30, length, thickness);
        return read_back_buffer().pixels;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " degrees, thickness " << c.thickness);
        std::vector<Rgb> turns = drawn(c.length, c.thickness);
        std::vector<Rgb> turn = drawn(c.one_turn, c.thickness);
        EXPECT_GT(std::count(turn.begin(), turn.end(), YELLOW), 500);
        EXPECT_TRUE(turns == turn);
        EXPECT_EQ(GLOBAL_X, 200);
    }
    cleardevice();
    arc(200, 150, 100, 30, NAN, 3);
    EXPECT_EQ(read_back_buffer().count(BLACK), 400 * 300);
}
