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
const int KEY_END_OF_INPUT = -1; /* standard input has ended */
const int KEY_INPUT_FAILED = -3; /* standard input cannot be read (-2 is the key stream's) */

#endif
