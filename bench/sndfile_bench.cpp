// Whole-file reading and writing through tonex_lib against the same libsndfile
// calls made directly, and against sox reading the same file; compare against
// a plain loop that only sums the differences. Ten minutes of stereo 44.1 kHz
// 16-bit WAV, made in a temporary directory and removed afterwards. The two
// kinds of each measurement alternate so that both see the same machine.
#include "bench_util.h"
#include "tonex_lib.h"

#include <cmath>
#include <cstdlib>
#include <string>

static const int kRate = 44100, kChannels = 2;
static const double TWO_PI = 6.283185307179586; // M_PI is POSIX, not standard C++
static const sf_count_t kFrames = (sf_count_t)kRate * 600;
static const int kFormat = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
static const int kRounds = 9;

static std::string dir;

static void make_file(const std::string &name) {
    SF_INFO info = {};
    info.samplerate = kRate;
    info.channels = kChannels;
    info.format = kFormat;
    SNDFILE *file = sf_open(name.c_str(), SFM_WRITE, &info);
    std::vector<float> block(kRate * kChannels);
    for (sf_count_t done = 0; done < kFrames; done += kRate) {
        for (int i = 0; i < kRate; i++)
            block[2 * i] = block[2 * i + 1] = 0.5f * (float)sin(i * TWO_PI * 441 / kRate);
        sf_writef_float(file, block.data(), kRate);
    }
    sf_close(file);
}

static float *direct_read(const std::string &name) {
    SF_INFO info = {};
    SNDFILE *file = sf_open(name.c_str(), SFM_READ, &info);
    float *data = (float *)malloc(sizeof(float) * info.frames * info.channels);
    sf_readf_float(file, data, info.frames);
    sf_close(file);
    return data;
}

static void direct_write(const std::string &name, const SIGNAL &sig) {
    SF_INFO info = {};
    info.samplerate = sig.samplerate;
    info.channels = sig.channels;
    info.format = sig.format;
    SNDFILE *file = sf_open(name.c_str(), SFM_WRITE, &info);
    sf_writef_float(file, sig.data, sig.frames);
    sf_close(file);
}

// Milliseconds that body takes.
template <class Body> static double timed(Body body) {
    double start = now_ms();
    body();
    return now_ms() - start;
}

// Runs the two in an order that swaps from round to round, so that neither
// always meets the file cache as the other left it.
template <class First, class Second>
static void in_alternating_order(int round, First first, Second second) {
    if (round % 2) {
        second();
        first();
    } else {
        first();
        second();
    }
}

static double mb_per_s(double ms) {
    double megabytes = kFrames * kChannels * sizeof(short) / 1e6;
    return megabytes / (ms / 1000);
}

static void report(const char *what, const std::vector<double> &lib, const std::vector<double> &ref,
                   const char *ref_name) {
    double l = median(lib), r = median(ref);
    printf("%s (10 min stereo 44.1 kHz 16-bit WAV, median of %d): library %.1f ms (%.0f MB/s), "
           "%s %.1f ms (%.0f MB/s), throughput ratio %.3f\n",
           what, kRounds, l, mb_per_s(l), ref_name, r, mb_per_s(r), r / l);
}

int main() {
    char pattern[] = "/tmp/tonex_bench_XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    dir = pattern;
    std::string source = dir + "/source.wav", copy = dir + "/copy.wav";
    make_file(source);

    std::vector<double> lib_read, direct_reading, sox_read, lib_write, direct_writing;
    SIGNAL sig = {};
    std::string sox = "sox '" + source + "' -t f32 /dev/null";
    // Reads first and writes after, so that no read meets the write-back of a
    // write; within a round, the one that goes first alternates.
    for (int round = 0; round < kRounds; round++) {
        auto library = [&] {
            lib_read.push_back(timed([&] {
                free(sig.data);
                wavread(source.c_str(), &sig);
            }));
        };
        auto direct = [&] { direct_reading.push_back(timed([&] { free(direct_read(source)); })); };
        in_alternating_order(round, library, direct);
        sox_read.push_back(timed([&] {
            if (system(sox.c_str()) != 0)
                printf("sox failed\n");
        }));
    }
    for (int round = 0; round < kRounds; round++) {
        auto library = [&] { lib_write.push_back(timed([&] { wavwrite(copy.c_str(), &sig); })); };
        auto direct = [&] { direct_writing.push_back(timed([&] { direct_write(copy, sig); })); };
        in_alternating_order(round, library, direct);
    }
    report("wavread", lib_read, direct_reading, "sf_readf_float direct");
    report("wavread", lib_read, sox_read, "sox to f32 /dev/null");
    report("wavwrite", lib_write, direct_writing, "sf_writef_float direct");

    // compare over the whole signal against a loop that only sums the differences.
    SIGNAL other = sig;
    other.data = direct_read(source);
    other.data[12345] += 0.5f;
    sf_count_t n = sig.frames; // compare covers frames values
    std::vector<double> lib_compare, floor_loop;
    volatile double sink = 0;
    for (int round = 0; round < kRounds; round++) {
        lib_compare.push_back(timed([&] {
            Quiet quiet;
            compare(&sig, &other);
        }));
        floor_loop.push_back(timed([&] {
            double sum = 0;
            for (sf_count_t i = 0; i < n; i++)
                sum += sig.data[i] - other.data[i];
            sink = sink + sum;
        }));
    }
    double c = median(lib_compare), f = median(floor_loop);
    printf("compare over %lld samples (median of %d): %.1f ms, %.0f M samples/s; "
           "plain difference sum %.1f ms, %.0f M samples/s; ratio %.3f\n",
           (long long)n, kRounds, c, n / c / 1e3, f, n / f / 1e3, f / c);

    free(sig.data);
    free(other.data);
    std::string clean = "rm -rf '" + dir + "'";
    return system(clean.c_str());
}
