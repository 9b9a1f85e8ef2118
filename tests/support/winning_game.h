// A whole game won with the first ball of every level, as a player types it,
// whatever winds the game draws: the aim that hits in each level for each wind
// (-2 to 3). game_rules_test flies every one of them with the game's own
// flight. The wind of a level is read from what the game shows.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

struct Aim {
    int ups;   // Up presses from the lowest position
    int turns; // Left presses (barrel raised) when positive, Right presses when negative
};

// [level - 1][wind + 2]
const Aim WINNING_AIMS[3][6] = {
    {{27, 3}, {27, 3}, {27, 3}, {27, 3}, {28, 3}, {27, 4}},
    {{42, -1}, {41, -1}, {40, -1}, {39, 0}, {37, 0}, {36, 0}},
    {{24, 6}, {25, 6}, {25, 6}, {26, 6}, {26, 6}, {27, 6}},
};

// The keys that aim and fire in the level with that wind, arrows as a
// terminal sends them.
inline std::string winning_shot(int level, int wind) {
    const Aim &aim = WINNING_AIMS[level - 1][wind + 2];
    std::string keys;
    for (int i = 0; i < aim.ups; i++)
        keys += "\x1b[A";
    for (int i = 0; i < abs(aim.turns); i++)
        keys += aim.turns > 0 ? "\x1b[D" : "\x1b[C";
    return keys + " ";
}

// The wind of the last level the text shows started ("Wind direction: %dms").
// A text that shows none gives a value outside -2 to 3.
inline int announced_wind(const std::string &text) {
    const std::string label = "Wind direction: ";
    size_t at = text.rfind(label);
    return at == std::string::npos ? 99 : atoi(text.c_str() + at + label.size());
}

// The winds of the first level passes of a program run afresh, where the
// whole input is written before the program starts: the C library's rand()
// from the start it has when never seeded (as after srand(1)), called as the
// game calls it, once per level pass.
inline std::vector<int> fresh_program_winds(int passes) {
    srand(1);
    std::vector<int> winds;
    for (int i = 0; i < passes; i++)
        winds.push_back(rand() % 6 - 2);
    return winds;
}
