/*
 * tonex_lib — MIDI output and timing over PortMidi.
 *
 * Order of calls for one note:
 *     midi_start();                  open output device 0 (prints a line if it cannot)
 *     program_change(1, 60);         choose an instrument
 *     midi_note(60, 1, 64);          note on
 *     pause(1000);                   busy-wait one second
 *     midi_note(60, 1, 0);           velocity 0 ends the note
 *     midi_close();                  close the stream and shut PortMidi down
 *
 * Errors: nothing is thrown or returned. The result of the latest stream open
 * is kept in retval (0 = no error) and a failed open prints one line.
 * Writes to a stream that is not open are dropped.
 *
 * Single-threaded: call everything from one thread.
 */
#ifndef TONEX_LIB_H
#define TONEX_LIB_H

#include <portmidi.h>

/* ---- Global state ---------------------------------------------------- */

extern PortMidiStream *mstream; /* output stream of midi_start, or none */
extern PmError retval;          /* result of the latest stream open */

/* ---- MIDI output and timing ------------------------------------------ */

void midi_start(); /* initialise PortMidi, start the clock, open device 0 */
void midi_close(); /* close the stream, terminate PortMidi */
/* Message bytes, with C's truncating %: status 0x90 | (channel % 16 + 1),
   then pitch, then velocity % 128. Each byte keeps its low eight bits. */
void midi_note(int pitch, int channel, int velocity);
/* Status 0xC0 | (channel % 16 + 1), then instrument % 128 + 1. */
void program_change(int channel, int instrument);
void initialiseMIDISystem(); /* PortMidi initialise only, no stream */
void terminateMIDISystem();  /* PortMidi terminate only */
/* Busy-wait on the PortTime millisecond clock. An overload of its own, so
   the system's pause() stays callable beside it. */
void pause(int time_in_milliseconds);

#endif
