/*
 * The codes of the game's key stream, as a console delivers them: a plain key
 * is its character code; an arrow key is a prefix code, and then, on the next
 * read, its own code. The game acts on the four arrows and Space; capital H, P,
 * K and M have the arrows' own codes and act like them.
 */
#ifndef BASTIONA_KEY_CODES_H
#define BASTIONA_KEY_CODES_H

const int KEY_ARROW_PREFIX = 224;  /* first code of an arrow key and other cursor keys */
const int KEY_FUNCTION_PREFIX = 0; /* first code of a function key */
const int KEY_UP = 72, KEY_DOWN = 80, KEY_LEFT = 75, KEY_RIGHT = 77; /* after the prefix */
const int KEY_SPACE = 32;

/* ---- Values that are no code -------------------------------------------- */
/* Every code is 0 to 255. Each of these meanings has a value of its own, all
   of them here, so that one can never be taken for another: the end of input
   read as "no code" would be lost, read as "window closed" would end the game
   for the wrong reason. */

/* What a key read returns in place of a code. */
const int KEY_END_OF_INPUT = -1;  /* standard input has ended */
const int KEY_WINDOW_CLOSED = -2; /* the game window's close box was clicked (key_stream.h) */
const int KEY_INPUT_FAILED = -3;  /* standard input cannot be read */

/* Never returned by a read: held inside the console layer and the key stream. */
const int KEY_NO_CODE = -4; /* a key's second code, where it has none (Space, a letter) */
const int KEY_NO_BYTE = -5; /* a byte read with a time limit: none arrived in time */

/* True when each value above is negative and no other has it. */
constexpr bool each_has_its_own_value() {
    const int values[] = {KEY_END_OF_INPUT, KEY_WINDOW_CLOSED, KEY_INPUT_FAILED, KEY_NO_CODE,
                          KEY_NO_BYTE};
    for (int a : values) {
        int same = 0;
        for (int b : values)
            same += a == b;
        if (a >= 0 || same != 1)
            return false;
    }
    return true;
}
static_assert(each_has_its_own_value(), "a value that is no code is taken for a code or another");

#endif
