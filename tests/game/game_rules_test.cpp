// The game's rules, through its own functions: the level table, the cannon's
// limits, the flight and its outcomes, scoring, and the bytes of every cue.
//
// The seam: the game is one source file whose records, globals and functions
// all live at file scope, by design, with no header. This test compiles that
// very file into itself, without its main, so it calls the real functions on
// the real records; no copy of a declaration can drift from the game. It is
// linked with the recording PortMidi, whose clock advances one millisecond per
// reading: a flight's 2 ms waits and a cue's second pass at once, and every
// MIDI byte is kept.
#define BASTIONA_GAME_WITHOUT_MAIN
#include "assignment.cpp"

#include "child.h"
#include "recording_portmidi.h"
#include "winning_game.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

class Game : public ::testing::Test {
  protected:
    coordinates cannon{}, ball{};
    const int turret = 50;

    void SetUp() override {
        ResetGame();
        reset_recording();
        mstream = nullptr;
    }
    void TearDown() override {
        ResetGame();
    }

    // The cannon as a level starts, the ball at its muzzle.
    void start_cannon(double y = 430, double angle = START_ANGLE) {
        cannon = {20, y, angle};
        UpdateCannonCoordinates(&cannon, &ball, turret);
    }
    // The game's window, opened as a game opens it.
    void open_window() {
        EnterPhase(PHASE_PLAY);
    }
    // Keys as the terminal would send them, read by the game from standard input.
    static void type(const std::string &keys) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(write(ends[1], keys.data(), keys.size()), (ssize_t)keys.size());
        close(ends[1]);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
    }
    void press(const std::string &keys) {
        type(keys);
        for (size_t i = 0; i < keys.size(); i++)
            CheckKeyboardInputs(&cannon, &ball, turret);
    }
    // The instrument byte of every cue played so far, in order.
    static std::vector<int> cue_instruments() {
        std::vector<int> instruments;
        for (size_t i = 1; i < recording.messages.size(); i += 4)
            instruments.push_back(recording.messages[i].data1);
        return instruments;
    }
};

const double NO_ANGLE = 0;

} // namespace

// ---- Level table ----------------------------------------------------------------

TEST_F(Game, LoadLevelFillsEachLayout) {
    struct Wall {
        double x1, y1, x2, y2;
    };
    const struct {
        int level;
        double targetX, targetY;
        std::vector<Wall> walls;
    } cases[] = {
        {1, 600, 440, {{200, 200, 250, 480}}},
        {2, 600, 200, {{200, 0, 250, 130}, {200, 300, 250, 480}}},
        {3, 320, 240, {{150, 0, 200, 100}, {150, 200, 200, 480}, {590, 0, 640, 480}}},
    };
    for (const auto &c : cases) {
        std::string printed = capture_stdout([&] { LoadLevel(c.level); });
        EXPECT_EQ(printed, "") << "level " << c.level;
        EXPECT_EQ(gameLevel.Destination.X, c.targetX);
        EXPECT_EQ(gameLevel.Destination.Y, c.targetY);
        EXPECT_EQ(gameLevel.Destination.Angle, NO_ANGLE);
        ASSERT_EQ(gameLevel.ObjectCount, (int)c.walls.size()) << "level " << c.level;
        for (int n = 1; n <= gameLevel.ObjectCount; n++) {
            const Wall &w = c.walls[n - 1];
            EXPECT_EQ(gameLevel.Object[n].X, w.x1) << "level " << c.level << " wall " << n;
            EXPECT_EQ(gameLevel.Object[n].Y, w.y1);
            EXPECT_EQ(gameLevel.Object2[n].X, w.x2);
            EXPECT_EQ(gameLevel.Object2[n].Y, w.y2);
            EXPECT_LT(gameLevel.Object[n].X, gameLevel.Object2[n].X);
            EXPECT_LT(gameLevel.Object[n].Y, gameLevel.Object2[n].Y);
            EXPECT_EQ(gameLevel.Object[n].Angle, NO_ANGLE);
            EXPECT_EQ(gameLevel.Object2[n].Angle, NO_ANGLE);
        }
        EXPECT_FALSE(gameScores.GameOver);
        EXPECT_FALSE(gameScores.LevelComplete);
    }
}

TEST_F(Game, LevelsPastTheTableCompleteTheGameAndKeepTheLayout) {
    for (int past : {4, 0, -1}) {
        gameScores = scores{};
        LoadLevel(3);
        level before = gameLevel;
        std::string printed = capture_stdout([&] { LoadLevel(past); });
        EXPECT_EQ(printed, "Congratulations, you have completed the game.\n") << past;
        EXPECT_TRUE(gameScores.LevelComplete) << past;
        EXPECT_TRUE(gameScores.GameOver) << past;
        EXPECT_EQ(memcmp(&before, &gameLevel, sizeof before), 0) << past;
    }
}

TEST_F(Game, LevelOneAfterLevelThreeLeavesTheUnusedWallsBehind) {
    LoadLevel(3);
    LoadLevel(1);
    EXPECT_EQ(gameLevel.ObjectCount, 1);
    EXPECT_EQ(gameLevel.Object[1].X, 200);
    EXPECT_EQ(gameLevel.Object[2].X, 150); // level 3's walls 2 and 3, unread
    EXPECT_EQ(gameLevel.Object2[3].X, 640);
}

// ---- Cannon control ------------------------------------------------------------

// Eighteen barrel positions one step apart between the stops, each the very
// same angle however it was reached: the same keys always aim the same way.
TEST_F(Game, TheBarrelHasEighteenPositionsEachTheSameAngleHoweverReached) {
    const char raise = 'K', lower = 'M'; // act as Left and Right
    for (int k = -9; k <= 8; k++) {
        const std::string ways[] = {
            std::string(k > 0 ? k : -k, k > 0 ? raise : lower), // straight there
            std::string(12, lower) + std::string(k + 9, raise), // from the low stop
            std::string(12, raise) + std::string(8 - k, lower), // from the high stop
            std::string(4, raise) + std::string(4, lower) +
                std::string(k > 0 ? k : -k, k > 0 ? raise : lower),
        };
        start_cannon();
        press(ways[0]);
        const double angle = cannon.Angle;
        EXPECT_NEAR(angle, START_ANGLE + k * ANGLE_STEP, 1e-9) << "k " << k;
        for (const std::string &way : ways) {
            start_cannon();
            press(way);
            EXPECT_EQ(cannon.Angle, angle) << "k " << k << " by " << way;
            EXPECT_EQ(ball.X, (cannon.X + 75) + turret * cos(cannon.Angle)) << "ball follows";
        }
    }
}

TEST_F(Game, TheCannonMovesBetweenFiftyAndFourHundredThirty) {
    start_cannon();
    press("P");
    EXPECT_EQ(cannon.Y, 430) << "already at the lowest position";
    press("H");
    EXPECT_EQ(cannon.Y, 425);
    press(std::string(75, 'H'));
    EXPECT_EQ(cannon.Y, 50);
    press("H");
    EXPECT_EQ(cannon.Y, 50) << "already at the highest position";
    EXPECT_DOUBLE_EQ(ball.Y, 50 - turret * sin(START_ANGLE));
    press("PP");
    EXPECT_EQ(cannon.Y, 60);
}

TEST_F(Game, OnlyTheArrowsAndTheirCapitalsMoveTheCannon) {
    const struct {
        const char *keys;
        int codes; // one call of CheckKeyboardInputs per code
        double y, angle;
    } cases[] = {
        {"\x1b[A\x1b[A", 4, 420, START_ANGLE},             // Up, twice
        {"\x1bOA", 2, 425, START_ANGLE},                   // Up in application-cursor mode
        {"\x1b[D", 2, 430, START_ANGLE + ANGLE_STEP},      // Left raises the barrel
        {"\x1b[C", 2, 430, START_ANGLE - ANGLE_STEP},      // Right lowers it
        {"HK", 2, 425, START_ANGLE + ANGLE_STEP},          // capitals act as the arrows
        {"hkmp\x1b[H\x1b[15~\x1bx", 10, 430, START_ANGLE}, // lower case, Home, F5, Esc
    };
    for (const auto &c : cases) {
        start_cannon();
        type(c.keys);
        for (int i = 0; i < c.codes; i++)
            CheckKeyboardInputs(&cannon, &ball, turret);
        EXPECT_EQ(cannon.Y, c.y) << c.keys;
        EXPECT_EQ(cannon.Angle, c.angle) << c.keys;
        EXPECT_EQ(terminal_read_key(), KEY_END_OF_INPUT) << "every code taken: " << c.keys;
    }
}

TEST_F(Game, TheBallWaitsAtTheMuzzle) {
    start_cannon();
    EXPECT_NEAR(ball.X, 130.4, 0.05);
    EXPECT_NEAR(ball.Y, 394.7, 0.05);
    start_cannon(50, 1.4827777777777782);
    EXPECT_EQ((int)ball.Y, 0) << "the steepest barrel from the top ends on the top edge";
}

// ---- Flight ----------------------------------------------------------------------

TEST_F(Game, CollisionsFollowTheStrictOverlapRules) {
    LoadLevel(2); // wall 1 hangs from the top edge: (200, 0) - (250, 130)
    const struct {
        double x, y;
        int status;
        const char *what;
    } cases[] = {
        {225, -10, NO_COLLISION, "a ball at Y -10 passes over the hanging wall"},
        {225, -9, WALL_COLLISION, "one pixel lower it touches"},
        {190, 60, NO_COLLISION, "edge to edge is not a touch"},
        {190.5, 60, WALL_COLLISION, "half a pixel of overlap is"},
        {650, 200, NO_COLLISION, "exactly 50 from the target is not a hit"},
        {649, 200, TARGET_COLLISION, "49 is"},
        {630, 240, NO_COLLISION, "30 across and 40 down is 50 as well"},
    };
    for (const auto &c : cases) {
        coordinates b = {c.x, c.y, 0};
        EXPECT_EQ(CollisionStatus(&b), c.status) << c.what;
    }
}

TEST_F(Game, AWallOverridesATargetHitInTheSameStep) {
    gameLevel.Destination = {300, 240, 0};
    gameLevel.ObjectCount = 1;
    gameLevel.Object[1] = {320, 200, 0};
    gameLevel.Object2[1] = {400, 300, 0};
    coordinates b = {312, 240, 0};
    EXPECT_EQ(CollisionStatus(&b), WALL_COLLISION);
}

TEST_F(Game, TheStartShotOfLevelOneTouchesTheWallAfterSixtySteps) {
    open_window();
    for (int wind = -2; wind <= 3; wind++) {
        reset_recording();
        LoadLevel(1);
        gameScores.wind = wind;
        gameScores.Ammunition = 0; // the last ball stays where it stopped
        gameScores.GameOver = gameScores.LevelComplete = false;
        start_cannon();
        ball.Angle = cannon.Angle;
        double launchX = ball.X;
        FireProjectile(&cannon, &ball, turret);
        EXPECT_EQ(ball.X - launchX, 60) << "wind " << wind;
        EXPECT_TRUE(gameScores.GameOver);
        EXPECT_TRUE(gameScores.LevelComplete);
        EXPECT_EQ(cue_instruments(), std::vector<int>{GAME_OVER_CUE + 1});
    }
}

TEST_F(Game, TheSteepestShotFromTheTopRisesToMinus126) {
    open_window();
    // A ceiling far above the window: the ball stops under it only if it rises
    // into it, and the last ball stays where it stopped.
    for (double ceiling : {-135.0, -136.0}) {
        reset_recording();
        gameLevel.Destination = {5000, 5000, 0};
        gameLevel.ObjectCount = 1;
        gameLevel.Object[1] = {0, -1000, 0};
        gameLevel.Object2[1] = {5000, ceiling, 0};
        gameScores.Ammunition = 0;
        gameScores.wind = 0;
        start_cannon(50, 1.4827777777777782);
        ball.Angle = cannon.Angle;
        FireProjectile(&cannon, &ball, turret);
        if (ceiling == -135.0)
            EXPECT_EQ(ball.Y, -126) << "rises into a ceiling at -135 (its top at -136)";
        else
            EXPECT_GE(ball.Y, ScreenHeight + 50) << "never reaches -127: falls out below";
    }
}

TEST_F(Game, AHitWithTheLastBallCompletesTheLevel) {
    open_window();
    LoadLevel(1);
    gameScores.Level = 1;
    gameScores.wind = -1;
    gameScores.Ammunition = 0;
    start_cannon(430 - 27 * 5);
    press("KKK"); // raise the barrel three steps
    ball.Angle = cannon.Angle;
    FireProjectile(&cannon, &ball, turret);
    EXPECT_TRUE(gameScores.LevelComplete);
    EXPECT_FALSE(gameScores.GameOver);
    EXPECT_EQ(gameScores.Level, 2);
    EXPECT_LT(hypot(ball.X - 600, ball.Y - 440), 50) << "stays where it hit";
    EXPECT_EQ(cue_instruments(), std::vector<int>{HIT_CUE + 1});
}

// The aims the whole-game tests type, with every wind a level can draw.
TEST_F(Game, EveryWinningAimHitsWithItsWind) {
    open_window();
    for (int level = 1; level <= 3; level++)
        for (int wind = -2; wind <= 3; wind++) {
            gameScores = scores{};
            gameScores.Level = level;
            gameScores.Ammunition = 3;
            gameScores.wind = wind;
            LoadLevel(level);
            start_cannon();
            const Aim &aim = WINNING_AIMS[level - 1][wind + 2];
            type(winning_shot(level, wind));
            for (int read = 0; read < 2 * (aim.ups + abs(aim.turns)) + 1; read++)
                CheckKeyboardInputs(&cannon, &ball, turret);
            EXPECT_TRUE(gameScores.LevelComplete && gameScores.Level == level + 1)
                << "level " << level << ", wind " << wind;
        }
}

TEST_F(Game, AMissWithBallsLeftPutsTheBallBackAtTheMuzzleAsItStands) {
    open_window();
    LoadLevel(1);
    gameScores.Ammunition = 3;
    start_cannon(400);
    press("MM");
    type(" ");
    std::string printed = capture_stdout([&] { CheckKeyboardInputs(&cannon, &ball, turret); });
    EXPECT_EQ(printed, "Remaining Ammunition: 2\n");
    EXPECT_FALSE(gameScores.LevelComplete);
    EXPECT_FALSE(gameScores.GameOver);
    EXPECT_EQ(ball.X, (20 + 75) + turret * cos(cannon.Angle));
    EXPECT_EQ(ball.Y, 400 - turret * sin(cannon.Angle));
    EXPECT_EQ(ball.Angle, cannon.Angle) << "keeps the elevation just fired";
    EXPECT_EQ(cue_instruments(), std::vector<int>{MISS_CUE + 1});
}

// ---- Scoring and cues --------------------------------------------------------

TEST_F(Game, AHitScoresOneHundredPlusOneHundredPerBallLeft) {
    std::string printed = capture_stdout([] {
        for (int left : {2, 1, 0}) {
            gameScores.Ammunition = left;
            ScoreLevel();
        }
    });
    EXPECT_EQ(printed, "Score: 300\nScore: 500\nScore: 600\n");
}

TEST_F(Game, EveryCueIsOneNoteOpenedAndClosedAroundIt) {
    // A whole session: full menu, option 1, three misses in level 1, the report's
    // key, the full menu again, option 3. The cues' bytes go out at exit.
    ChildResult result = run_in_child([] {
        type("1\n   x3\n");
        atexit([] {
            for (const RecordedMessage &m : recording.messages)
                fprintf(stderr, "%02X %02X %02X\n", m.status, m.data1, m.data2);
            fprintf(stderr, "opens %zu closes %zu\n", recording.opens.size(),
                    recording.closed.size());
        });
        for (;;)
            DisplayMenu();
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    std::string expected;
    // menu, option, miss, miss, game over, menu, option: instruments one higher on the wire
    for (int instrument : {0x51, 0x3D, 0x51, 0x51, 0x65, 0x51, 0x3D}) {
        char cue[64];
        snprintf(cue, sizeof cue, "C2 02 00\nC2 %02X 00\n92 3C 40\n92 3C 00\n", instrument);
        expected += cue;
    }
    expected += "opens 7 closes 7\n";
    EXPECT_EQ(result.err, expected);
    EXPECT_NE(result.out.find("Your score is: 0\n"), std::string::npos) << result.out;
}
