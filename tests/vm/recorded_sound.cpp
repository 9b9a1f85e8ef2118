/*
 * Decodes a sound file into one averaged channel, then measures stretches of it by time in
 * seconds. Level and pitch both take their samples through excerpt, which clips the stretch to
 * what was recorded, so a range past the end gives fewer samples or none. Note detection in turn
 * runs the level measurement over successive 10 ms frames. An unreadable file leaves rate 0 and no
 * samples, which the measurements report as -200 dB, 0 Hz and no starts.
 */
#include "recorded_sound.h"

#include <sndfile.h>

#include <cmath>

Recording read_recording(const std::string &path) {
    Recording recording;
    SF_INFO info = {};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return recording;
    std::vector<float> frames((size_t)info.frames * (size_t)info.channels);
    sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    recording.rate = info.samplerate;
    // Sized by the frames actually read, so a short read leaves no made-up silence at the end.
    recording.mono.resize((size_t)(got > 0 ? got : 0));
    for (size_t i = 0; i < recording.mono.size(); i++) {
        float sum = 0;
        for (int c = 0; c < info.channels; c++)
            sum += frames[i * (size_t)info.channels + (size_t)c];
        recording.mono[i] = sum / (float)info.channels;
    }
    return recording;
}

// The samples of [from, to) seconds, as far as the recording goes.
static std::vector<float> excerpt(const Recording &recording, double from, double to) {
    size_t size = recording.mono.size();
    // Zero and negative times are settled before the cast, since converting a negative double to
    // size_t is undefined.
    size_t first = from <= 0 ? 0 : std::min(size, (size_t)(from * recording.rate));
    size_t last = to <= 0 ? 0 : std::min(size, (size_t)(to * recording.rate));
    if (last <= first)
        return {};
    return std::vector<float>(recording.mono.begin() + (long)first,
                              recording.mono.begin() + (long)last);
}

double level_db(const Recording &recording, double from, double to) {
    std::vector<float> samples = excerpt(recording, from, to);
    double sum = 0;
    for (float sample : samples)
        sum += (double)sample * sample;
    // Both cases must leave here: one would divide by zero, the other take the logarithm of 0.
    if (samples.empty() || sum == 0)
        return -200;
    return 10 * log10(sum / (double)samples.size());
}

// YIN's estimate: the first lag where the cumulative mean normalised
// difference dips below the threshold, at the bottom of that dip, refined
// between its neighbours. It does not mistake a strong overtone for the
// fundamental, as a plain autocorrelation peak may.
double pitch_hz(const Recording &recording, double from, double to) {
    std::vector<float> x = excerpt(recording, from, to);
    size_t min_lag = (size_t)(recording.rate / 2000), max_lag = (size_t)(recording.rate / 50);
    // At 48000 Hz max_lag is 960, so 1920 samples (40 ms) are needed. This also keeps x[i + lag]
    // below within bounds.
    if (recording.rate <= 0 || x.size() < 2 * max_lag)
        return 0;
    size_t window = x.size() - max_lag;
    std::vector<double> difference(max_lag + 1, 0), normalised(max_lag + 1, 1);
    double running = 0;
    for (size_t lag = 1; lag <= max_lag; lag++) {
        double sum = 0;
        for (size_t i = 0; i < window; i++) {
            double d = (double)x[i] - x[i + lag];
            sum += d * d;
        }
        difference[lag] = sum;
        running += sum;
        // The difference is divided by the mean of those up to this lag. Digital silence keeps 1
        // and so never passes the threshold.
        normalised[lag] = running > 0 ? sum * (double)lag / running : 1;
    }
    const double threshold = 0.15;
    for (size_t lag = min_lag < 2 ? 2 : min_lag; lag < max_lag; lag++) {
        if (normalised[lag] >= threshold)
            continue;
        while (lag + 1 < max_lag && normalised[lag + 1] < normalised[lag])
            lag++;
        double before = normalised[lag - 1], at = normalised[lag], after = normalised[lag + 1];
        double bend = before - 2 * at + after;
        // Vertex of the parabola through three points: 0.12, 0.04, 0.08 give bend 0.12 and shift
        // 0.17 of a lag.
        double shift = bend != 0 ? 0.5 * (before - after) / bend : 0;
        return recording.rate / ((double)lag + shift);
    }
    return 0;
}

std::vector<double> note_starts(const Recording &recording) {
    const double frame = 0.01, rest = 0.15;
    std::vector<double> starts;
    double quiet_since = 0; // the first note may start at once
    double length = recording.rate > 0 ? (double)recording.mono.size() / recording.rate : 0;
    bool sounding = false;
    for (double t = 0; t + frame <= length; t += frame) {
        bool heard = level_db(recording, t, t + frame) > kHeardLevelDb;
        // After a gap of only 0.1 s no start is added, yet sounding turns true again, so the next
        // rest is timed afresh.
        if (heard && !sounding && (starts.empty() || t - quiet_since >= rest))
            starts.push_back(t);
        if (heard)
            sounding = true;
        else if (sounding) {
            sounding = false;
            quiet_since = t;
        }
    }
    return starts;
}

double note_hz(int note) {
    // Dividing by 12.0 keeps the fraction: note 60 gives -0.75 and about 261.6 Hz.
    return 440 * pow(2, (note - 69) / 12.0);
}
