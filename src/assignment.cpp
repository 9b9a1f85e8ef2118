// Bastiona: an artillery game. The menu, the instructions and the scores are
// console text; a game is played in a 640 x 480 window, steered with single
// keys typed in the console or in the window. Read from top to bottom, the
// file follows a game:
// records and level table, drawing, sound cues, flight, the phases of a game
// (what each needs of the console and the window), cannon control, the level
// loop, the menu, and main.
#include "focus.h"
#include "graphics_lib.h"
#include "key_stream.h"
#include "terminal.h"
#include "tonex_lib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- Records, globals and the level table --------------------------------------

struct coordinates {
    double X;
    double Y;
    double Angle; // elevation in radians; 0 points right, larger points higher
};

struct scores {
    bool GameOver;      // the last ball missed, or no level is left
    bool LevelComplete; // the current level has ended, for any reason
    int Level;          // current level, from 1
    int Ammunition;     // balls left in the level; taken before a shot flies
    int score;
    int highscore; // best score since the program started
    int wind;      // -2 to 3, added to the ball's horizontal speed
};

struct level {
    int ObjectCount;         // walls in the layout
    coordinates Destination; // centre of the target
    coordinates Object[10];  // upper-left corner of each wall, from 1
    coordinates Object2[10]; // lower-right corner of each wall, from 1
};

int ScreenWidth = 640;
int ScreenHeight = 480;
scores gameScores;
level gameLevel;

// One wall as upper-left and lower-right corners.
struct WallLayout {
    double left, top, right, bottom;
};

struct LevelLayout {
    double targetX, targetY;
    int wallCount;
    WallLayout walls[3];
};

static const LevelLayout LEVELS[] = {
    {600, 440, 1, {{200, 200, 250, 480}}},
    {600, 200, 2, {{200, 0, 250, 130}, {200, 300, 250, 480}}},
    {320, 240, 3, {{150, 0, 200, 100}, {150, 200, 200, 480}, {590, 0, 640, 480}}},
};
const int LEVEL_COUNT = sizeof LEVELS / sizeof LEVELS[0];

// Fills gameLevel for levels 1 to 3. Walls above the level's count keep what an
// earlier level left, since nothing reads them. Any other number means the game
// is won.
void LoadLevel(int Level) {
    if (Level < 1 || Level > LEVEL_COUNT) {
        printf("Congratulations, you have completed the game.\n");
        gameScores.LevelComplete = true;
        gameScores.GameOver = true;
        return;
    }
    const LevelLayout &layout = LEVELS[Level - 1];
    gameLevel.Destination.X = layout.targetX;
    gameLevel.Destination.Y = layout.targetY;
    gameLevel.ObjectCount = layout.wallCount;
    for (int n = 1; n <= layout.wallCount; n++) {
        const WallLayout &wall = layout.walls[n - 1];
        gameLevel.Object[n].X = wall.left;
        gameLevel.Object[n].Y = wall.top;
        gameLevel.Object2[n].X = wall.right;
        gameLevel.Object2[n].Y = wall.bottom;
    }
}

// ---- Drawing ----------------------------------------------------------------------

const int WALL_COLOUR = 1, TARGET_COLOUR = 2, CANNON_COLOUR = 15, BALL_COLOUR = 4;
const int TARGET_RADIUS = 40, BALL_RADIUS = 10, WHEEL_RADIUS = 10;

void DrawLevel(int Level) {
    (void)Level; // the layout in gameLevel is already the one of this level
    setcolor(WALL_COLOUR);
    for (int n = 1; n <= gameLevel.ObjectCount; n++)
        rectangle((int)gameLevel.Object[n].X, (int)gameLevel.Object[n].Y,
                  (int)gameLevel.Object2[n].X, (int)gameLevel.Object2[n].Y, 5);
    setcolor(TARGET_COLOUR);
    circle((int)gameLevel.Destination.X, (int)gameLevel.Destination.Y, TARGET_RADIUS, 5);
}

// The carriage with its corner at (X, Y), a wheel on each lower corner, and the
// barrel from inside the carriage to the muzzle.
void DrawCannon(coordinates *c, int TurretLength) {
    double length = TurretLength;
    setcolor(CANNON_COLOUR);
    rectangle((int)c->X, (int)c->Y, (int)(c->X + 80), (int)(c->Y + 30), 5);
    circle((int)c->X, (int)(c->Y + 30), WHEEL_RADIUS, 5);
    circle((int)(c->X + 80), (int)(c->Y + 30), WHEEL_RADIUS, 5);
    line((int)(c->X + 75), (int)(c->Y + 5), (int)((c->X + 75) + length * cos(c->Angle)),
         (int)(c->Y - length * sin(c->Angle)), 6);
}

void DrawCannonBall(coordinates *c) {
    setcolor(BALL_COLOUR);
    circle((int)c->X, (int)c->Y, BALL_RADIUS, 5);
}

// One whole frame, drawn back to front and shown.
void RenderScreen(coordinates *c, coordinates *b, int TurretLength) {
    cleardevice();
    DrawLevel(gameScores.Level);
    DrawCannon(c, TurretLength);
    DrawCannonBall(b);
    update_display();
}

// ---- Sound cues -----------------------------------------------------------------

const int MENU_CUE = 80, OPTION_CUE = 60, HIT_CUE = 1, MISS_CUE = 80, GAME_OVER_CUE = 100;

// One second of note 60 on the given instrument. With no MIDI device the
// library prints its error line and the second still passes, so the game's
// pace is the same with or without sound.
void PlayMedia(int instrument) {
    const int pitch = 60, channel = 1, velocity = 64;
    midi_start();
    program_change(channel, instrument);
    midi_note(pitch, channel, velocity);
    pause(1000);
    midi_note(pitch, channel, 0);
    midi_close();
}

// ---- Flight ---------------------------------------------------------------------

const int NO_COLLISION = 0, WALL_COLLISION = 1, TARGET_COLLISION = 2;
const double HIT_DISTANCE = 50; // the target's radius and the ball's
const double BALL_HALF_WIDTH = 10;

void UpdateCannonCoordinates(coordinates *c, coordinates *b, int TurretLength);

static bool TouchesTarget(const coordinates *b) {
    double dx = b->X - gameLevel.Destination.X, dy = b->Y - gameLevel.Destination.Y;
    return sqrt(dx * dx + dy * dy) < HIT_DISTANCE;
}

// The ball as a 20 x 20 square overlapping a wall by more than an edge.
static bool TouchesWall(const coordinates *b, int n) {
    return gameLevel.Object2[n].X > b->X - BALL_HALF_WIDTH &&
           b->X + BALL_HALF_WIDTH > gameLevel.Object[n].X &&
           gameLevel.Object2[n].Y > b->Y - BALL_HALF_WIDTH &&
           b->Y + BALL_HALF_WIDTH > gameLevel.Object[n].Y;
}

// A wall wins over the target when the ball touches both.
static int CollisionStatus(const coordinates *b) {
    int collisionStatus = TouchesTarget(b) ? TARGET_COLLISION : NO_COLLISION;
    for (int i = 1; i <= gameLevel.ObjectCount; i++)
        if (TouchesWall(b, i))
            collisionStatus = WALL_COLLISION;
    return collisionStatus;
}

// A hit ends the level; a miss ends the game when it was the last ball, and
// otherwise puts the ball back at the muzzle of the cannon as it stands now.
static void RecordOutcome(coordinates *c, coordinates *b, int TurretLength, int collisionStatus) {
    if (collisionStatus == TARGET_COLLISION) {
        gameScores.LevelComplete = true;
        gameScores.Level = gameScores.Level + 1;
        PlayMedia(HIT_CUE);
    } else if (gameScores.Ammunition <= 0) {
        gameScores.LevelComplete = true;
        gameScores.GameOver = true;
        PlayMedia(GAME_OVER_CUE);
    } else {
        UpdateCannonCoordinates(c, b, TurretLength);
        PlayMedia(MISS_CUE);
    }
}

// Flies the ball one pixel to the right per step, its height computed afresh
// from the distance travelled, drawing every step, until it touches the target
// or a wall or falls below the window.
void FireProjectile(coordinates *c, coordinates *b, int TurretLength) {
    double x = b->X, y = b->Y;
    double time = 0;
    double velX = (TurretLength * 1.5) * cos(b->Angle) + (double)gameScores.wind;
    double velY = TurretLength * sin(b->Angle);
    double gravity = 9.81;
    int collisionStatus = NO_COLLISION;
    do {
        time = (b->X - x) / velX;
        b->Y = trunc((y - velY * time) + (gravity * time * time) / 2.0);
        b->X = b->X + 1;
        RenderScreen(c, b, TurretLength);
        pause(2);
        collisionStatus = CollisionStatus(b);
    } while (b->Y < ScreenHeight + 50 && collisionStatus == NO_COLLISION);
    RecordOutcome(c, b, TurretLength, collisionStatus);
}

// ---- Phases -------------------------------------------------------------------

// Where a game stands, for what the console, the keyboard focus and the key
// stream must be: EnterPhase sets them up for each, in this one place.
enum GamePhase {
    PHASE_MENU,     // the option prompt: the terminal as found, echoing what is typed
    PHASE_KEY_WAIT, // an option's cue and the instructions' key: single keys, unechoed
    PHASE_PLAY,     // the game window open, its keys in the stream, the focus in the terminal
    PHASE_REPORT,   // the report after a game and its key: no window, no X connection
    PHASE_ENDING,   // the program ending: no window, the terminal as found
};

// The game's own state beside the records above.
struct GameState {
    GamePhase phase = PHASE_MENU; // the terminal as main found it
};
static GameState GAME;

// The game's window, opened where the player types: the terminal keeps the
// focus, and the window's keys join the terminal's wherever the desktop puts
// the focus anyway.
static void OpenGameWindow() {
    focus_note_terminal(); // the active window before the game's is made
    initwindow(ScreenWidth, ScreenHeight);
    key_stream_open_window();
    focus_keep_in_terminal(DISPLAY);
}

// Closes the game's window. The terminal is put back first: closing the
// window, and Allegro's shut-down at exit, may wait on an X server that has
// stopped answering, and that must never keep the player's terminal in key mode.
static void CloseGameWindow() {
    terminal_restore();
    key_stream_close_window();
    closegraph();
}

static void EnterPhase(GamePhase next) {
    if (GAME.phase == PHASE_PLAY && next != PHASE_PLAY)
        CloseGameWindow();
    GAME.phase = next;
    switch (next) {
    case PHASE_MENU:
    case PHASE_ENDING:
        terminal_restore();
        break;
    case PHASE_KEY_WAIT:
        terminal_key_mode(); // keys typed from here on are the game's, unechoed
        break;
    case PHASE_PLAY:
        terminal_key_mode();
        OpenGameWindow();
        break;
    case PHASE_REPORT:
        // Allegro let go too: between games the game holds no X connection, so
        // an X server that goes away (or stops answering) while the player is
        // at the menu costs nothing until the next game wants a window.
        shutdown_graphics();
        terminal_key_mode();
        break;
    }
}

// Everything the game keeps, as a program that has just started has it: no
// window, the terminal as found, no score, no level. For main, and for the
// tests before and after each case.
void ResetGame() {
    if (GAME.phase != PHASE_MENU)
        EnterPhase(PHASE_MENU);
    GAME = GameState{};
    gameScores = scores{};
    gameLevel = level{};
}

// Ends the program with the status, the window closed and the terminal restored.
static void EndProgram(int status = 0) {
    EnterPhase(PHASE_ENDING);
    exit(status);
}

// ---- Cannon control -------------------------------------------------------------

const double HEIGHT_STEP = 5.0, HIGHEST_Y = 50;
// 5, 45 and 85 degrees with pi taken as 3.14, as literals: 85 * 3.14 / 180
// computed in doubles comes out one unit in the last place higher.
const double ANGLE_STEP = 0.08722222222222223;
const double START_ANGLE = 0.785;
const double STEEPEST_ANGLE = 1.4827777777777778;
const int KEY_FIRE = KEY_SPACE;

// Standard input that cannot be read at all (a directory, a descriptor open
// for writing only) is no player either, but a mistake, and said to be one.
static void EndOnUnreadableInput() {
    fprintf(stderr, "bastiona: cannot read standard input: %s\n", terminal_input_failure());
    EndProgram(1);
}

// A key from the console or the game window. When input has ended, or the
// window's close box is clicked, nobody is left to play.
static int ReadKey() {
    int key = key_stream_read();
    if (key == KEY_END_OF_INPUT || key == KEY_WINDOW_CLOSED)
        EndProgram(); // as the Exit option does
    if (key == KEY_INPUT_FAILED)
        EndOnUnreadableInput();
    return key;
}

// Puts the ball at the far end of the barrel.
void UpdateCannonCoordinates(coordinates *c, coordinates *b, int TurretLength) {
    double length = TurretLength;
    b->X = (c->X + 75) + length * cos(c->Angle);
    b->Y = c->Y - length * sin(c->Angle);
}

static void Fire(coordinates *c, coordinates *b, int TurretLength) {
    b->Angle = c->Angle;
    gameScores.Ammunition = gameScores.Ammunition - 1;
    printf("Remaining Ammunition: %d\n", gameScores.Ammunition);
    FireProjectile(c, b, TurretLength);
}

// Reads one key code and acts on it. An arrow key takes two calls: its prefix
// code does nothing, its own code moves the cannon.
void CheckKeyboardInputs(coordinates *c, coordinates *b, int TurretLength) {
    int KeyEntered = ReadKey();
    bool moved = false;
    if (KeyEntered == KEY_UP && c->Y > HIGHEST_Y) {
        c->Y = c->Y - HEIGHT_STEP;
        moved = true;
    } else if (KeyEntered == KEY_DOWN && c->Y < ScreenHeight - 50) {
        c->Y = c->Y + HEIGHT_STEP;
        moved = true;
    } else if (KeyEntered == KEY_LEFT && c->Angle < STEEPEST_ANGLE) {
        c->Angle = c->Angle + ANGLE_STEP;
        moved = true;
    } else if (KeyEntered == KEY_RIGHT && c->Angle > ANGLE_STEP) {
        c->Angle = c->Angle - ANGLE_STEP;
        moved = true;
    } else if (KeyEntered == KEY_FIRE) {
        Fire(c, b, TurretLength);
    }
    if (moved)
        UpdateCannonCoordinates(c, b, TurretLength);
}

// ---- Level loop ----------------------------------------------------------------

void EndGame();

// Cannon, ball, balls and wind as every level starts; then the layout.
static void StartLevel(coordinates *Cannon, coordinates *Ball, int *TurretLength) {
    Cannon->X = 20;
    Cannon->Y = ScreenHeight - 50;
    Cannon->Angle = START_ANGLE;
    *TurretLength = 50;
    UpdateCannonCoordinates(Cannon, Ball, *TurretLength);
    gameScores.Ammunition = 3;
    gameScores.LevelComplete = false;
    gameScores.wind = (rand() % 6) - 2;
    LoadLevel(gameScores.Level);
}

// 300, 200 or 100 for a hit with the first, second or third ball.
static void ScoreLevel() {
    gameScores.score = gameScores.score + (gameScores.Ammunition + 1) * 100;
    printf("Score: %d\n", gameScores.score);
}

// One game, from level 1 until the last ball misses or no level is left.
void PlayGame() {
    coordinates Cannon = {}, Ball = {};
    int TurretLength = 50;
    gameScores.score = 0;
    gameScores.Level = 1;
    gameScores.GameOver = false;
    EnterPhase(PHASE_PLAY);
    while (!gameScores.GameOver) {
        StartLevel(&Cannon, &Ball, &TurretLength);
        if (!gameScores.GameOver) // fixed text: "%dms", no space, as transcripts have it
            printf("Level %d started!\nWind direction: %dms\nRemaining Ammunition: %d\n",
                   gameScores.Level, gameScores.wind, gameScores.Ammunition);
        while (!gameScores.LevelComplete) {
            RenderScreen(&Cannon, &Ball, TurretLength);
            CheckKeyboardInputs(&Cannon, &Ball, TurretLength);
        }
        if (!gameScores.GameOver)
            ScoreLevel();
    }
    EnterPhase(PHASE_REPORT);
    EndGame();
    EnterPhase(PHASE_MENU);
}

// ---- Menu ------------------------------------------------------------------------

// The title in two blocks: 8 lines of 48 characters, then 11 of 41.
// fixed text: the trailing spaces, the line of spaces and the "\n" that puts an
// empty line between the blocks are as transcripts have them.
static const char *const BANNER[] = {
    " 8888888b.      d888b      d88888b.   888888888 ",
    " 888   Y8b     d8P Y8b    d8P'  'Y8b     888    ",
    " 888   d8P    d8P   Y8b   Y8b.           888    ",
    " 8888888K.   d888888888b   'Y8888b.      888    ",
    " 888   Y8b   888     888        'Y8b     888    ",
    " 888   d8P   888     888  Y8b.   d8P     888    ",
    " 8888888P'   888     888   'Y8888P'      888    ",
    "   .  *  .  *  .  *  .  *  .  *  .  *  .  *     ",
    "\n888   d88888b.   888b    888     d888b   ",
    "888  d8P'  'Y8b  8888b   888    d8P Y8b  ",
    "888  888    888  888Y8b  888   d8P   Y8b ",
    "888  888    888  888 Y8b 888  d888888888b",
    "888  888    888  888  Y8b888  888     888",
    "888  Y8b.  .d8P  888   Y8888  888     888",
    "888   'Y8888P'   888    Y888  888     888",
    "                                         ",
    "  d8b                              .d8b. ",
    "  Y8P  *  .  *  .  *  .  *  .  *  Y888P  ",
    "                                    'Y'  ",
};

static void WaitForKey() {
    ReadKey();
}

// fixed text: the two line ends before "Game Over.", the space after it, and
// the empty lines around the last two lines are as transcripts have them.
void EndGame() {
    printf("\n\nGame Over. \n");
    printf("Your score is: %d\n", gameScores.score);
    if (gameScores.score > gameScores.highscore) {
        printf("A new high score!\n");
        gameScores.highscore = gameScores.score;
    }
    printf("\nThe high score is: %d\n", gameScores.highscore);
    printf("\nPress any key to continue.\n\n");
    WaitForKey();
}

// fixed text: the spaces before "| 1.", and the prompt's trailing space with no
// line end after it.
void DisplayMenuOptions() {
    printf("Highscore: %d\n", gameScores.highscore);
    printf("Options:        | 1. Play Game\n");
    printf("2. Instructions | 3. Exit\n");
    printf("Select an option by entering a number: ");
}

// fixed text: "hight", "structures weak point", "its mission over", the space
// after "Biography:" and before the line end ahead of "targeting", and where each
// printf begins and ends its line are as transcripts have them.
void DisplayInstructions() {
    printf("\n\nBiography: \n");
    printf("\nWelcome to Bastiona! Times are hard, resources are low and ammunition isn't "
           "cheap.");
    printf(" Using what little resources we have, we must destroy enemy forts by \ntargeting "
           "the structures weak point.");
    printf(" Don't miss or its mission over. Good luck.\n");
    printf("\n-King Odrevan\n");
    printf("\nKeyboard Commands:\n");
    printf("Up & Down Arrow keys - Alter the hight of the cannon.\n");
    printf("Left & Right Arrow keys - Alter the angle of projection.\n");
    printf("Space - Fires the cannonball.\n");
    printf("\nPress any key to continue.\n\n");
    WaitForKey();
    EnterPhase(PHASE_MENU);
    DisplayMenuOptions();
}

// Reads options until one is acted on. The instructions and a rejected option
// come back here for the next read; a game returns to the full menu.
void SelectMenuOptions() {
    for (;;) {
        int option = 0;
        OptionRead read = terminal_read_option(&option);
        if (read == OPTION_END_OF_INPUT)
            EndProgram();
        if (read == OPTION_INPUT_FAILED)
            EndOnUnreadableInput();
        if (option <= 0 || option > 3) {
            printf("That is not an option: enter a whole number from 1 to 3.\n");
            DisplayMenuOptions();
            continue;
        }
        if (option != 3)
            EnterPhase(PHASE_KEY_WAIT);
        PlayMedia(OPTION_CUE);
        if (option == 1) {
            PlayGame();
            return;
        }
        if (option == 3)
            EndProgram();
        DisplayInstructions();
    }
}

void DisplayMenu() {
    for (const char *line : BANNER)
        printf("%s\n", line);
    PlayMedia(MENU_CUE);
    DisplayMenuOptions();
    SelectMenuOptions();
}

// ---- main -------------------------------------------------------------------------

// Built without main for the tests, which call the game's functions directly.
#ifndef BASTIONA_GAME_WITHOUT_MAIN
static const char USAGE[] =
    "Usage: bastiona [--help | --version]\n"
    "An artillery game: the menu and the keys are in this terminal, the play\n"
    "is drawn in a window. Without options it starts at the menu.\n"
    "See " BASTIONA_HOW_TO_PLAY " for how to play.\n";

// The program takes no arguments but these two; anything else is a mistake
// that is named before the usage (exit status 2).
static void HandleArguments(int argc, char **argv) {
    if (argc == 1)
        return;
    bool help = strcmp(argv[1], "--help") == 0, version = strcmp(argv[1], "--version") == 0;
    if (argc == 2 && help) {
        fputs(USAGE, stdout);
        exit(0);
    }
    if (argc == 2 && version) {
        printf("bastiona %s\n", BASTIONA_VERSION);
        exit(0);
    }
    fprintf(stderr, "bastiona: unexpected argument '%s'\n", help || version ? argv[2] : argv[1]);
    fputs(USAGE, stderr);
    exit(2);
}

int main(int argc, char **argv) {
    HandleArguments(argc, argv);
    terminal_start();                    // before anything opens a file
    setvbuf(stdout, nullptr, _IONBF, 0); // every piece visible at once, the prompt too
    ResetGame();
    for (;;)
        DisplayMenu();
}
#endif
