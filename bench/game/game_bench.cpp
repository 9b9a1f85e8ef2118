// The game's pacing and frame cost, measured in one run under the virtual
// display.
//
// Flight pacing: the longest flight of level 1 (the cannon at its highest, the
// barrel four steps down, wind 3: close to 900 steps) against its floor, a bare
// loop of as many steps that only clears and shows the same window and waits
// 2 ms. Showing a frame and the wait are costs no code of ours can remove; the
// ratio says what the game adds on top. A flight ends with its one-second cue,
// so a cue timed on its own in the same run is taken off the flight's time.
//
// The game's source is compiled in without its main, as in its tests.
#define BASTIONA_GAME_WITHOUT_MAIN
#include "assignment.cpp"

#include "bench_util.h"

#include <vector>

// The whole flight with its closing cue, in ms; its steps in *steps.
static double TimeFlight(int *steps) {
    coordinates cannon = {20, HIGHEST_Y, START_ANGLE}, ball;
    for (int k = 0; k < 4; k++)
        cannon.Angle = cannon.Angle - ANGLE_STEP;
    UpdateCannonCoordinates(&cannon, &ball, 50);
    ball.Angle = cannon.Angle;
    double launchX = ball.X;
    LoadLevel(1);
    gameScores.wind = 3;
    gameScores.Ammunition = 0; // the last ball stays where the flight ended
    double start = now_ms();
    {
        Quiet quiet; // the line of a silent cue
        FireProjectile(&cannon, &ball, 50);
    }
    double elapsed = now_ms() - start;
    *steps = (int)(ball.X - launchX);
    return elapsed;
}

static double TimeCue() {
    Quiet quiet;
    double start = now_ms();
    PlayMedia(GAME_OVER_CUE);
    return now_ms() - start;
}

static double TimeFloor(int steps) {
    double start = now_ms();
    for (int i = 0; i < steps; i++) {
        cleardevice();
        update_display();
        pause(2);
    }
    return now_ms() - start;
}

// The same steps drawing the whole scene, as the flight does, without its
// arithmetic and collision tests: what is left between this and the flight is
// the flight's own work; between this and the floor, the drawing of the scene.
static double TimeSceneLoop(int steps) {
    coordinates cannon = {20, 430, START_ANGLE}, ball;
    UpdateCannonCoordinates(&cannon, &ball, 50);
    LoadLevel(1);
    double start = now_ms();
    for (int i = 0; i < steps; i++) {
        ball.X = ball.X + 1;
        RenderScreen(&cannon, &ball, 50);
        pause(2);
    }
    return now_ms() - start;
}

static void FlightPacing() {
    const int rounds = 5;
    std::vector<double> flights, floors, scenes;
    int steps = 0;
    for (int i = 0; i < rounds; i++) { // interleaved, so all see the same machine
        flights.push_back(TimeFlight(&steps) - TimeCue());
        floors.push_back(TimeFloor(steps));
        scenes.push_back(TimeSceneLoop(steps));
    }
    double flight = median(flights), floor = median(floors), scene = median(scenes);
    printf("flight pacing (level 1, %d steps, %d rounds): flight median %.1f ms, floor (clear, "
           "show, pause(2)) median %.1f ms, ratio %.3f (target <= 1.05)\n",
           steps, rounds, flight, floor, flight / floor);
    printf("  scene loop (RenderScreen, pause(2)) median %.1f ms: flight / scene loop %.3f, "
           "scene loop / floor %.3f\n",
           scene, flight / scene, scene / floor);
    // On a shared machine the fastest round is the one least disturbed.
    double best_flight = percentile(flights, 0), best_floor = percentile(floors, 0);
    printf("  fastest rounds: flight %.1f ms, floor %.1f ms, ratio %.3f\n", best_flight, best_floor,
           best_flight / best_floor);
}

static void FrameCost() {
    const int frames = 2000;
    coordinates cannon = {20, 430, START_ANGLE}, ball;
    UpdateCannonCoordinates(&cannon, &ball, 50);
    LoadLevel(3); // the most walls
    std::vector<double> costs;
    for (int i = 0; i < frames; i++) {
        double start = now_ms();
        RenderScreen(&cannon, &ball, 50);
        costs.push_back(now_ms() - start);
    }
    printf("RenderScreen (level 3, %d frames): median %.3f ms, p99 %.3f ms\n", frames,
           median(costs), percentile(costs, 0.99));
}

int main() {
    initwindow(ScreenWidth, ScreenHeight);
    TimeCue(); // starts the millisecond clock, as the menu cue does in the game
    FrameCost();
    FlightPacing();
    closegraph();
    return 0;
}
