// Small timing helpers shared by the benchmarks: a clock in milliseconds,
// order statistics of samples, and a way to keep a library's chatter off the
// console while it is measured.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

inline double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The value below which the fraction q of the samples lie (nearest rank).
inline double percentile(std::vector<double> samples, double q) {
    std::sort(samples.begin(), samples.end());
    size_t rank = (size_t)(q * (samples.size() - 1) + 0.5);
    return samples[rank];
}

inline double median(const std::vector<double> &samples) {
    return percentile(samples, 0.5);
}

// Sends standard output and the error stream to /dev/null until destroyed.
struct Quiet {
    int saved_out, saved_err;
    Quiet() {
        fflush(nullptr);
        saved_out = dup(1);
        saved_err = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Quiet() {
        fflush(nullptr);
        dup2(saved_out, 1);
        dup2(saved_err, 2);
        close(saved_out);
        close(saved_err);
    }
};
