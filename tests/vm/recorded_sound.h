// What a recording of the synthesizer holds, for the virtual machine's tests
// and figures: where notes begin, how loud and at what pitch they sound.
#pragma once

#include <string>
#include <vector>

struct Recording {
    int rate = 0;
    std::vector<float> mono; // the channels averaged
};

// The whole file; no samples when it cannot be read.
Recording read_recording(const std::string &path);

// Root mean square level of [from, to) seconds in dB below full scale (-200
// for silence or nothing there).
double level_db(const Recording &recording, double from, double to);

// The fundamental frequency over [from, to) seconds in Hz, between 50 and
// 2000, or 0 when the sound there has none (silence, noise).
double pitch_hz(const Recording &recording, double from, double to);

// Where notes begin, in seconds: where the level rises above
// kHeardLevelDb after at least 150 ms below it. Notes that follow each other
// without such a rest count as one.
const double kHeardLevelDb = -65;
std::vector<double> note_starts(const Recording &recording);

// The frequency of a MIDI note number in Hz (A4, note 69, at 440 Hz).
double note_hz(int note);
