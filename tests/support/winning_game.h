// A whole game won with the first ball of every level, as a player types it.
// The program never seeds its generator, so the first game of every run has
// the winds -1, 2 and 1, and these aims always hit.
#pragma once

#include <string>

const int WINNING_WINDS[3] = {-1, 2, 1};

// The keys that aim and fire in level 1, 2 or 3, arrows as a terminal sends them.
inline std::string winning_shot(int level) {
    const std::string up = "\x1b[A", left = "\x1b[D";
    struct Aim {
        int ups, lefts;
    } const aims[3] = {{27, 3}, {37, 0}, {26, 6}};
    std::string keys;
    for (int i = 0; i < aims[level - 1].ups; i++)
        keys += up;
    for (int i = 0; i < aims[level - 1].lefts; i++)
        keys += left;
    return keys + " ";
}
