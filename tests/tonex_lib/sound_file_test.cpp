// Whole sound files through the real libsndfile: files of known samples made
// here, read, described, written back in several formats, compared; missing,
// empty, truncated, corrupted and lying files.
#include "child.h"
#include "temp_dir.h"
#include "tonex_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#endif

namespace {

class SoundFiles : public TempDirTest {
  protected:
    std::vector<float *> owned;

    void TearDown() override {
        for (float *data : owned)
            free(data);
        TempDirTest::TearDown();
    }

    std::string path(const char *name) {
        return dir + "/" + name;
    }

    // Reads a file, keeping its samples for TearDown to free.
    SfError read(const std::string &name, SIGNAL *sig) {
        SfError result = wavread(name.c_str(), sig);
        if (result == 0 && sig->data)
            owned.push_back(sig->data);
        return result;
    }
};

// Whole 16-bit values, which every format here stores exactly.
std::vector<short> ramp(size_t count, int step) {
    std::vector<short> samples(count);
    for (size_t i = 0; i < count; i++)
        samples[i] = (short)((int)((i * step) % 65536) - 32768);
    return samples;
}

// libsndfile's reading of a 16-bit value as a float.
std::vector<float> as_floats(const std::vector<short> &samples) {
    std::vector<float> floats;
    for (short s : samples)
        floats.push_back(s / 32768.0f);
    return floats;
}

// Writes samples with libsndfile directly, as the reference the library is checked against.
void write_file(const std::string &name, int format, int channels, int rate,
                const std::vector<short> &samples) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(name.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_count_t frames = (sf_count_t)samples.size() / channels;
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
        ASSERT_EQ(sf_writef_float(file, as_floats(samples).data(), frames), frames);
    else
        ASSERT_EQ(sf_writef_short(file, samples.data(), frames), frames);
    ASSERT_EQ(sf_close(file), 0);
}

std::string file_bytes(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put_file_bytes(const std::string &name, const std::string &bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// A SIGNAL whose every byte is a marker, to see that a failed call leaves it alone.
SIGNAL marked_signal() {
    SIGNAL sig;
    memset(&sig, 0xA5, sizeof sig);
    return sig;
}

bool untouched(const SIGNAL &sig) {
    SIGNAL marked = marked_signal();
    return memcmp(&sig, &marked, sizeof sig) == 0;
}

const int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Read whole, stereo samples interleaved as the file keeps them, and described.
TEST_F(SoundFiles, AFileIsReadWholeAndDescribed) {
    const struct {
        const char *name;
        int channels, rate, frames, step;
    } cases[] = {{"mono.wav", 1, 44100, 44100, 7}, {"stereo.wav", 2, 22050, 1000, 13}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = path(c.name);
        std::vector<short> samples = ramp(c.channels * c.frames, c.step);
        write_file(name, kWav16, c.channels, c.rate, samples);

        SIGNAL sig = {};
        SfError result = 1;
        std::string out = capture_stdout([&] { result = read(name, &sig); });
        EXPECT_EQ(out, "");
        ASSERT_EQ(result, 0);
        EXPECT_EQ(sig.name, std::string(name));
        EXPECT_EQ(sig.frames, c.frames);
        EXPECT_EQ(sig.samplerate, c.rate);
        EXPECT_EQ(sig.channels, c.channels);
        EXPECT_EQ(sig.format, kWav16);
        EXPECT_EQ(sig.sections, 1);
        EXPECT_EQ(sig.seekable, 1);
        ASSERT_NE(sig.data, nullptr);
        EXPECT_EQ(std::vector<float>(sig.data, sig.data + samples.size()), as_floats(samples));

        out = capture_stdout([&] { displaySndInfo(&sig); });
        EXPECT_EQ(out, "----------------------\n" + name + " Information\n" +
                           "Number of frames: " + std::to_string(c.frames) + "\n" +
                           "Sample Rate: " + std::to_string(c.rate) + "\n" +
                           "Number of channels: " + std::to_string(c.channels) + "\n" +
                           "Format: 00010002\n"
                           "Sections: 1\n"
                           "Seekable?: 1\n"
                           "----------------------\n");
    }
}

TEST_F(SoundFiles, WritingBackKeepsRateChannelsFormatFramesAndSamples) {
    const int formats[] = {kWav16, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                           SF_FORMAT_AIFF | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16};
    for (int format : formats) {
        SCOPED_TRACE(format);
        std::string source = path("source"), copy = path("copy");
        std::vector<short> samples = ramp(2 * 3000, 101);
        write_file(source, format, 2, 48000, samples);
        SIGNAL first = {}, second = {};
        ASSERT_EQ(read(source, &first), 0);
        std::string out;
        SfError written = 1;
        out = capture_stdout([&] { written = wavwrite(copy.c_str(), &first); });
        EXPECT_EQ(written, 0);
        EXPECT_EQ(out, "");
        ASSERT_EQ(read(copy, &second), 0);
        EXPECT_EQ(second.samplerate, 48000);
        EXPECT_EQ(second.channels, 2);
        EXPECT_EQ(second.format, format);
        EXPECT_EQ(second.frames, 3000);
        // Floats go out to 16-bit files scaled by 32767 but come in by 32768,
        // so a sample may come back one step smaller.
        std::vector<float> expected = as_floats(samples);
        double tolerance = format == (SF_FORMAT_WAV | SF_FORMAT_FLOAT) ? 0 : 1.0 / 32768;
        for (size_t i = 0; i < expected.size(); i++)
            ASSERT_NEAR(second.data[i], expected[i], tolerance) << "sample " << i;
    }
}

// The report names the cause: libsndfile's text for the code alone is only
// "System error.".
// The system's own words for a missing file, as libsndfile quotes them: on
// Windows its file layer takes them from the system's message table.
std::string missing_file_cause() {
#ifdef _WIN32
    return "File not found.";
#else
    return std::string(strerror(ENOENT)) + ".";
#endif
}

TEST_F(SoundFiles, AMissingFileIsReportedWithItsCauseAndTheSignalLeftAlone) {
    std::string name = path("absent.wav");
    SIGNAL sig = marked_signal();
    SfError result = 0;
    std::string out = capture_stdout([&] { result = wavread(name.c_str(), &sig); });
    EXPECT_EQ(result, SF_ERR_SYSTEM);
    EXPECT_EQ(out, "Failed to open '" + name + "' for reading!\n" +
                       "Sound File system: System error : " + missing_file_cause() +
                       " [wavread: opening file]\n");
    EXPECT_TRUE(untouched(sig));
}

// Samples outside -1..1 are clipped to what an integer format holds; libsndfile
// alone wraps them round (1.01 comes back as -0.99, and even 1.0 in a 32-bit
// format as -1) or, for A-law and u-law, reads its tables out of bounds. NaN is
// written as 0. A float format keeps every value as it is.
TEST_F(SoundFiles, WritingClipsSamplesToWhatTheFormatHolds) {
    struct Samples {
        std::vector<float> written, read_back;
    };
    const float inf = INFINITY, nan = NAN;
    const Samples out_of_range = {{1.01f, 1.5f, inf, -1.01f, -1.5f, -inf, nan, 0.5f},
                                  {1, 1, 1, -1, -1, -1, 0, 0.5f}};
    const Samples full_scale = {{1, -1, 0.25f}, {1, -1, 0.25f}};
    // Written a bounded chunk at a time: the one to clip comes last.
    Samples late = {std::vector<float>(100000, 0.25f), std::vector<float>(100000, 0.25f)};
    late.written.insert(late.written.end(), {1.5f, -inf});
    late.read_back.insert(late.read_back.end(), {1, -1});
    const int kWav32 = SF_FORMAT_WAV | SF_FORMAT_PCM_32;
    const struct {
        const char *name;
        int format;
        const Samples &samples;
    } cases[] = {
        {"WAV 16-bit", kWav16, out_of_range},
        {"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, out_of_range},
        {"WAV 32-bit", kWav32, out_of_range},
        {"WAV 8-bit unsigned", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, out_of_range},
        {"AIFF 8-bit signed", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, out_of_range},
        {"WAV u-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, out_of_range},
        {"WAV A-law", SF_FORMAT_WAV | SF_FORMAT_ALAW, out_of_range},
        {"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, out_of_range},
        {"WAV 32-bit, full scale alone", kWav32, full_scale},
        {"WAV 16-bit, out of range after 100000 samples", kWav16, late},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> data = c.samples.written;
        SIGNAL sig = {}, back = {};
        Fill_SIGNAL(&sig, (int)data.size(), 8000, 1, c.format, 1, 1, data.data());
        std::string name = path("clipped");
        SfError written = 1;
        std::string out = capture_stdout([&] { written = wavwrite(name.c_str(), &sig); });
        EXPECT_EQ(written, 0) << out;
        ASSERT_EQ(read(name, &back), 0);
        ASSERT_EQ(back.frames, (sf_count_t)data.size());
        // Within the coarsest format's step at full scale (u-law's, 1/32).
        size_t wrong = 0;
        while (wrong < data.size() &&
               fabsf(back.data[wrong] - c.samples.read_back[wrong]) <= 1.0f / 32)
            wrong++;
        EXPECT_EQ(wrong, data.size())
            << "sample " << wrong << " written as " << c.samples.written[wrong] << " came back as "
            << back.data[wrong];
    }

    std::vector<float> data = out_of_range.written;
    SIGNAL sig = {}, back = {};
    Fill_SIGNAL(&sig, (int)data.size(), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 1,
                data.data());
    ASSERT_EQ(wavwrite(path("float").c_str(), &sig), 0);
    ASSERT_EQ(read(path("float"), &back), 0);
    ASSERT_EQ(back.frames, (sf_count_t)data.size());
    for (size_t i = 0; i < data.size(); i++)
        if (std::isnan(data[i]))
            EXPECT_TRUE(std::isnan(back.data[i])) << "float WAV, sample " << i;
        else
            EXPECT_EQ(back.data[i], data[i]) << "float WAV, sample " << i;
}

// The line after the fixed one names the system's reason, as wavread's does;
// the name is printed without quotes.
TEST_F(SoundFiles, AFileThatCannotBeWrittenIsReportedWithTheSystemsReason) {
#ifdef _WIN32
    const int folder_error = EACCES; // the C runtime's word for opening a folder
#else
    const int folder_error = EISDIR;
#endif
    auto reason = [](int error) {
        return std::string("Sound File system: System error : ") + strerror(error) + ".";
    };
    const struct {
        const char *what;
        std::string name, out;
    } cases[] = {
        {"a missing folder", path("no/such/dir.wav"),
         "Failed to open " + path("no/such/dir.wav") + " for writting!\n" + reason(ENOENT) +
             " [wavwrite: opening file]\n"},
        {"a folder", dir,
         "Failed to open " + dir + " for writting!\n" + reason(folder_error) +
             " [wavwrite: opening file]\n"},
#ifndef _WIN32
        {"a full device, where the header does not fit", "/dev/full",
         "Failed to open /dev/full for writting!\n" + reason(ENOSPC) +
             " [wavwrite: opening file]\n"},
#endif
    };
    std::vector<float> samples(8, 0.25f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SIGNAL sig = {};
        Fill_SIGNAL(&sig, 8, 8000, 1, kWav16, 1, 1, samples.data());
        SfError result = 0;
        std::string out = capture_stdout([&] { result = wavwrite(c.name.c_str(), &sig); });
        EXPECT_EQ(result, SF_ERR_SYSTEM);
        EXPECT_EQ(out, c.out);
    }
}

// A null pointer for a file name, as argv[1] is when a program was given no
// argument: a line naming the call, the code of a file that cannot be opened.
TEST_F(SoundFiles, ANullFileNameIsNamedAndRefused) {
    std::vector<float> samples(8, 0.25f);
    SIGNAL sig = marked_signal(), written = {};
    Fill_SIGNAL(&written, 8, 8000, 1, kWav16, 1, 1, samples.data());
    SfError read_result = 0, write_result = 0;
    std::string out = capture_stdout([&] {
        read_result = wavread(nullptr, &sig);
        write_result = wavwrite(nullptr, &written);
    });
    EXPECT_EQ(read_result, SF_ERR_SYSTEM);
    EXPECT_EQ(write_result, SF_ERR_SYSTEM);
    EXPECT_EQ(out, "\nIn wavread: The file cannot be read: its name is a null pointer\n"
                   "\nIn wavwrite: The file cannot be written: its name is a null pointer\n");
    EXPECT_TRUE(untouched(sig));
}

// File names are UTF-8 on every platform (on Windows the C runtime would take
// them in the ANSI code page): a file written by such a name is found by it,
// and one made by it elsewhere is read.
TEST_F(SoundFiles, FileNamesAreUtf8) {
    const std::vector<short> samples = ramp(500, 77);
    std::string reference = path("reference.wav");
    write_file(reference, kWav16, 1, 8000, samples);
    for (const char *name : {"caf\xC3\xA9.wav", "\xE6\xB8\xB8\xE6\x88\x8F.flac"}) {
        SCOPED_TRACE(name);
        std::string written = path(name);
        SIGNAL sig = {}, back = {};
        ASSERT_EQ(read(reference, &sig), 0);
        sig.format = strstr(name, ".flac") ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16 : kWav16;
        EXPECT_EQ(wavwrite(written.c_str(), &sig), 0);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(written)))
            << "no file of that name";
        ASSERT_EQ(read(written, &back), 0);
        EXPECT_EQ(back.frames, 500);

        std::string copied = path((std::string("copied ") + name).c_str());
        std::filesystem::copy_file(reference, std::filesystem::u8path(copied));
        SIGNAL copy = {};
        ASSERT_EQ(read(copied, &copy), 0);
        EXPECT_EQ(std::vector<float>(copy.data, copy.data + 500), as_floats(samples));
    }
}

TEST_F(SoundFiles, AFileOfNoFramesGivesAnEmptySignal) {
    std::string name = path("empty.wav");
    write_file(name, kWav16, 1, 8000, {});
    SIGNAL sig = {};
    SfError result = 1;
    std::string out = capture_stdout([&] { result = read(name, &sig); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "No frames were read from the file! The file is either corrupt or the "
                   "operation failed!\n");
    EXPECT_EQ(sig.frames, 0);
    EXPECT_NE(sig.data, nullptr) << "a buffer the caller can free like any other";
}

// Every prefix class of a file and a scattering of damaged bytes: each read either
// fails with the signal untouched, or gives a buffer of frames x channels samples
// that can all be read (AddressSanitizer watches the reads).
TEST_F(SoundFiles, DamagedFilesNeverReadOutOfBounds) {
    const int formats[] = {kWav16, SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
                           SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM};
    std::string good = path("good"), bad = path("bad");
    for (int format : formats) {
        write_file(good, format, 2, 8000, ramp(2 * 2000, 37));
        std::string bytes = file_bytes(good);
        std::vector<std::string> damaged;
        for (size_t cut : {(size_t)4, (size_t)12, (size_t)40, (size_t)44, (size_t)100,
                           bytes.size() / 2, bytes.size() - 1})
            damaged.push_back(bytes.substr(0, cut));
        for (size_t at = 0; at < 64 && at < bytes.size(); at += 3) {
            std::string corrupt = bytes;
            corrupt[at] = (char)(corrupt[at] ^ 0xFF);
            damaged.push_back(corrupt);
        }
        for (const std::string &file : damaged) {
            SCOPED_TRACE(testing::Message()
                         << "format " << format << ", " << file.size() << " bytes");
            put_file_bytes(bad, file);
            SIGNAL sig = marked_signal();
            SfError result = 0;
            capture_stdout([&] { result = wavread(bad.c_str(), &sig); });
            if (result != 0 && untouched(sig))
                continue;
            ASSERT_GE(sig.frames, 0);
            ASSERT_GE(sig.channels, 1);
            double sum = 0;
            for (sf_count_t i = 0; i < sig.frames * sig.channels; i++)
                sum += sig.data[i];
            EXPECT_TRUE(std::isfinite(sum)) << "integer formats decode to finite samples";
            free(sig.data);
        }
    }
}

// A lossless file of 800 frames whose header claims far more: the signal holds
// the frames decoded, none made up, and no room is asked for the rest (2^36 - 1
// frames would be 256 GB).
TEST_F(SoundFiles, AHeaderClaimingMoreThanTheFileHoldsGivesTheFramesItHolds) {
    const std::vector<short> samples = ramp(800, 5);
    std::string name = path("lying.flac");
    for (long long claim : {10000000LL, (1LL << 36) - 1}) {
        SCOPED_TRACE(claim);
        write_file(name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, samples);
        std::string bytes = file_bytes(name);
        ASSERT_EQ(bytes.substr(0, 4), "fLaC");
        // The stream's total sample count, 36 bits: the low 4 bits of byte 21 and bytes 22-25.
        bytes[21] = (char)((bytes[21] & 0xF0) | (claim >> 32));
        for (int i = 0; i < 4; i++)
            bytes[22 + i] = (char)(claim >> (24 - 8 * i));
        put_file_bytes(name, bytes);

        SIGNAL sig = {};
        SfError result = 1;
        std::string out = capture_stdout([&] { result = read(name, &sig); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(out, "");
        ASSERT_EQ(sig.frames, 800);
        EXPECT_EQ(std::vector<float>(sig.data, sig.data + 800), as_floats(samples));
    }
}

struct CompareCase {
    const char *what;
    std::vector<float> original, processed;
    int frames, channels;
    const char *expected;
};

TEST(Compare, PrintsMaxMinMeanAndRootMeanSquare) {
    const CompareCase cases[] = {
        {"identical",
         {0.5f, -0.25f, 1},
         {0.5f, -0.25f, 1},
         3,
         1,
         "Max error: 0.000000  Min error: 0.000000  Mean: 0.000000  Std Dev: 0.000000\n"},
        {"differences 1 and 3",
         {4, 5},
         {3, 2},
         2,
         1,
         "Max error: 3.000000  Min error: 1.000000  Mean: 2.000000  Std Dev: 2.236068\n"},
        {"negative differences",
         {0, 0, 0, 0},
         {1, 2, 3, 4},
         4,
         1,
         "Max error: -1.000000  Min error: -4.000000  Mean: -2.500000  Std Dev: 2.738613\n"},
        // frames 4 of a stereo signal covers samples 0-3 (frames 0 and 1); the
        // large differences of frames 2 and 3 are not looked at.
        {"stereo, 4 frames",
         {1, 2, 3, 4, 100, 100, 100, 100},
         {0, 0, 0, 0, 0, 0, 0, 0},
         4,
         2,
         "Max error: 4.000000  Min error: 1.000000  Mean: 2.500000  Std Dev: 2.738613\n"},
        {"no frames",
         {},
         {},
         0,
         1,
         "Max error: 0.000000  Min error: 0.000000  Mean: 0.000000  Std Dev: 0.000000\n"},
    };
    for (const CompareCase &c : cases) {
        // Exactly sized copies, so a read past the compared samples is caught.
        float *a = c.original.empty() ? nullptr : new float[c.original.size()];
        float *b = c.processed.empty() ? nullptr : new float[c.processed.size()];
        std::copy(c.original.begin(), c.original.end(), a);
        std::copy(c.processed.begin(), c.processed.end(), b);
        SIGNAL original = {}, processed = {};
        Fill_SIGNAL(&original, c.frames, 8000, c.channels, kWav16, 1, 1, a);
        Fill_SIGNAL(&processed, c.frames, 8000, c.channels, kWav16, 1, 1, b);
        EXPECT_EQ(capture_stdout([&] { compare(&original, &processed); }), c.expected) << c.what;
        delete[] a;
        delete[] b;
    }
}

TEST(Compare, EachTermIsDividedBeforeItIsAdded) {
    // Three differences of 2e38: their float sum would overflow before a division at the end.
    float big[3] = {2e38f, 2e38f, 2e38f}, zero[3] = {0, 0, 0};
    SIGNAL a = {}, b = {};
    Fill_SIGNAL(&a, 3, 8000, 1, kWav16, 1, 1, big);
    Fill_SIGNAL(&b, 3, 8000, 1, kWav16, 1, 1, zero);
    std::string out = capture_stdout([&] { compare(&a, &b); });
    double max = 0, min = 0, mean = 0;
    ASSERT_EQ(sscanf(out.c_str(), "Max error: %lf  Min error: %lf  Mean: %lf", &max, &min, &mean),
              3)
        << out;
    EXPECT_NEAR(mean, 2e38, 1e32);
}

TEST(DisplaySndInfo, ASignalWithoutANameGetsAPlaceholder) {
    SIGNAL sig = {};
    Fill_SIGNAL(&sig, 5000000, 8000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 1, nullptr);
    sig.frames = 5000000000LL; // beyond 32 bits
    std::string out = capture_stdout([&] { displaySndInfo(&sig); });
    EXPECT_EQ(out, "----------------------\n"
                   "(unnamed) Information\n"
                   "Number of frames: 5000000000\n"
                   "Sample Rate: 8000\n"
                   "Number of channels: 2\n"
                   "Format: 00170003\n"
                   "Sections: 1\n"
                   "Seekable?: 1\n"
                   "----------------------\n");
}

} // namespace

namespace {

// A lossless file packs far more frames than bytes, so its room grows several
// times while it is decoded; every frame must land in its place.
TEST_F(SoundFiles, APackedFileIsReadWholeAsItsRoomGrows) {
    std::string name = path("packed.flac");
    std::vector<short> samples = ramp(2 * 300000, 1); // two straight lines: packs tightly
    write_file(name, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, samples);
    ASSERT_LT(file_bytes(name).size(), samples.size() / 8) << "the fixture must pack well";
    SIGNAL sig = {};
    ASSERT_EQ(read(name, &sig), 0);
    ASSERT_EQ(sig.frames, 300000);
    EXPECT_EQ(std::vector<float>(sig.data, sig.data + samples.size()), as_floats(samples));
}

// Room for the samples of a signal of billions of frames, reserved but never
// backed by memory, that no one may read: a call that reads a sample ends the
// process, where it would otherwise write gigabytes. Null if it cannot be had.
float *reserve_unreadable(size_t bytes) {
#ifdef _WIN32
    return (float *)VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
#else
    void *room =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return room == MAP_FAILED ? nullptr : (float *)room;
#endif
}

std::string too_large_report(const std::string &name) {
    return "Failed to open " + name +
           " for writting!\nSound File system: System error : " + strerror(EFBIG) +
           ". [wavwrite: opening file]\n";
}

// A signal too large for its format's header, whose sizes or frame count would
// wrap round (a WAV file of 4.4 GB read back as 2.4 % of it), is refused before
// anything is written: the file of that name keeps what it held, and not one
// sample is read. A codec whose size depends on the samples (IMA ADPCM) is
// refused on its frames.
TEST_F(SoundFiles, ASignalTooLargeForItsFormatIsRefusedBeforeAnythingIsWritten) {
    const long long k2G = 1LL << 31, k4G = 1LL << 32;
    const struct {
        const char *what;
        int format, channels;
        long long frames;
    } cases[] = {
        {"WAV, 1.1e9 stereo 16-bit frames", kWav16, 2, 1100000000},
        {"WAV, floats one frame over 4 GiB", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1,
         (k4G - 80) / 4 + 1},
        {"WAV, IMA ADPCM over 2^32 frames", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, k4G},
        {"WAVEX, 24-bit stereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, k4G / 6},
        {"AIFF, 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, k2G},
        {"IFF, 8-bit", SF_FORMAT_SVX | SF_FORMAT_PCM_S8, 1, k4G},
        {"MAT5, doubles", SF_FORMAT_MAT5 | SF_FORMAT_DOUBLE, 1, k4G / 8},
        {"WVE, A-law", SF_FORMAT_WVE | SF_FORMAT_ALAW, 1, k4G},
        {"HTK, over 2 GiB", SF_FORMAT_HTK | SF_FORMAT_PCM_16, 1, k2G / 2},
        {"MAT4, 2^31 frames", SF_FORMAT_MAT4 | SF_FORMAT_PCM_16, 1, k2G},
        {"AVR, 2^31 frames", SF_FORMAT_AVR | SF_FORMAT_PCM_S8, 1, k2G},
        {"XI, 2^31 frames", SF_FORMAT_XI | SF_FORMAT_DPCM_16, 1, k2G},
        {"MPC 2000, 2^32 frames", SF_FORMAT_MPC2K | SF_FORMAT_PCM_16, 1, k4G},
        {"SDS, 2^21 frames", SF_FORMAT_SDS | SF_FORMAT_PCM_16, 1, 1 << 21},
        {"VOC, 16 MiB", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 1, 1 << 23},
#ifdef _WIN32
        {"NIST, 2^31 frames, counted through a long of 32 bits", SF_FORMAT_NIST | SF_FORMAT_PCM_16,
         1, k2G},
#endif
    };
    const int count = sizeof cases / sizeof cases[0];
    const std::string held = "what the file held before";
    for (int i = 0; i < count; i++)
        put_file_bytes(path(std::to_string(i).c_str()), held);
    // In a child, which a read of the samples ends.
    ChildResult child = run_in_child([&] {
        // Released with the child.
        float *samples = reserve_unreadable((size_t)k4G * 2 * sizeof(float));
        ASSERT_NE(samples, nullptr);
        for (int i = 0; i < count; i++) {
            SIGNAL sig = {};
            Fill_SIGNAL(&sig, 0, 44100, cases[i].channels, cases[i].format, 1, 1, samples);
            sig.frames = cases[i].frames;
            printf("%d\n", wavwrite(path(std::to_string(i).c_str()).c_str(), &sig));
        }
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.status << " after:\n" << child.out;
    std::string expected;
    for (int i = 0; i < count; i++) {
        std::string name = path(std::to_string(i).c_str());
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(file_bytes(name), held);
        expected += too_large_report(name) + std::to_string(SF_ERR_SYSTEM) + "\n";
    }
    EXPECT_EQ(child.out, expected);
}

// At the largest size its header describes, a file is written whole and reads
// back so; one frame more is refused. A VOC file counts a block's bytes in 24
// bits, and is at most 16 MiB - 1 byte: 43 bytes around 8388586 frames of
// 16-bit samples. An SDS file counts its frames in three 7-bit bytes (and
// libsndfile's SDS loses the last samples of a file, whatever its length).
TEST_F(SoundFiles, AFileOfTheLargestSizeItsHeaderDescribesReadsBackWhole) {
    const struct {
        const char *what;
        int format;
        int largest;
        bool keeps_last_sample;
    } cases[] = {
        {"VOC", SF_FORMAT_VOC | SF_FORMAT_PCM_16, 8388586, true},
        {"SDS", SF_FORMAT_SDS | SF_FORMAT_PCM_16, (1 << 21) - 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> data(c.largest + 1, 0.25f);
        data[c.largest - 1] = -0.5f; // the last frame, to see it arrive
        SIGNAL sig = {}, back = {};
        Fill_SIGNAL(&sig, c.largest, 8000, 1, c.format, 1, 1, data.data());
        std::string largest = path("largest");
        EXPECT_EQ(capture_stdout([&] { EXPECT_EQ(wavwrite(largest.c_str(), &sig), 0); }), "");
        ASSERT_EQ(read(largest, &back), 0);
        EXPECT_EQ(back.frames, c.largest);
        if (c.keeps_last_sample) {
            EXPECT_EQ(back.data[c.largest - 1], -0.5f);
        }

        std::string over = path("over");
        sig.frames++;
        SfError result = 0;
        std::string out = capture_stdout([&] { result = wavwrite(over.c_str(), &sig); });
        EXPECT_EQ(result, SF_ERR_SYSTEM);
        EXPECT_EQ(out, too_large_report(over));
        EXPECT_FALSE(std::filesystem::exists(over)) << "a file was made";
    }
}

// FIFOs, pipes as standard output and file-size limits are made with POSIX's
// calls here: these are Linux's alone. (Windows has pipes too; its check for
// an output that cannot seek, GetFileType's, is not run by a test yet.)
#ifndef _WIN32
// A FIFO tells no size, and this stream's header claims far more frames than
// come through it: the signal holds exactly those that came.
TEST_F(SoundFiles, AFifoIsReadUpToItsEndWhateverItsHeaderClaims) {
    std::string source = path("source.wav"), fifo = path("fifo.wav");
    std::vector<short> samples = ramp(200000, 3);
    write_file(source, kWav16, 1, 8000, samples);
    std::string bytes = file_bytes(source);
    size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    for (size_t at : {(size_t)4, data + 4}) // the RIFF and data chunk sizes: 2 GB
        bytes.replace(at, 4, std::string("\xF0\xFF\xFF\x7F", 4));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0);
            done += (size_t)n;
        }
        close(fd);
    });
    SIGNAL sig = {};
    SfError result = read(fifo, &sig);
    // Had the open failed, the writer would wait for a reader for ever.
    if (result != 0)
        close(open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    writer.join();
    ASSERT_EQ(result, 0);
    ASSERT_EQ(sig.frames, 200000);
    EXPECT_EQ(std::vector<float>(sig.data, sig.data + samples.size()), as_floats(samples));
}

// The first bytes of what may be a whole sound file, for a failure's message.
std::string beginning(const std::string &bytes) {
    return bytes.substr(0, 200);
}

// Everything that comes out of a descriptor until its end.
std::string drain(int fd) {
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, (size_t)n);
    return bytes;
}

// What wavwrite gave and printed, and what it sent down a stream that cannot seek.
struct Streamed {
    SfError result = -1;
    std::string printed, bytes;
    bool output_kept = true; // standard output still open after it
};

// Into a FIFO, drained by a thread of ours as wavwrite writes.
Streamed write_to_fifo(const std::string &fifo, SIGNAL *sig) {
    Streamed streamed;
    std::thread reader([&] {
        int fd = open(fifo.c_str(), O_RDONLY);
        streamed.bytes = drain(fd);
        close(fd);
    });
    streamed.printed = capture_stdout([&] { streamed.result = wavwrite(fifo.c_str(), sig); });
    // Had wavwrite never opened the FIFO, the reader would wait for a writer for ever.
    close(open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    reader.join();
    return streamed;
}

// Into "-", standard output, made a pipe for the while: the library's lines
// go down it too, as they would to a program reading it.
Streamed write_to_standard_output(SIGNAL *sig) {
    Streamed streamed;
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    std::thread reader([&] {
        streamed.bytes = drain(ends[0]);
        close(ends[0]);
    });
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    streamed.result = wavwrite("-", sig);
    fflush(stdout);
    streamed.output_kept = fcntl(STDOUT_FILENO, F_GETFD) != -1;
    dup2(saved, STDOUT_FILENO); // the pipe's last writer gone: the reader sees its end
    close(saved);
    reader.join();
    return streamed;
}

// A format that goes back to the start of the file when it is closed, to
// write there what only the end knows, cannot be written to a FIFO or a pipe:
// each is refused as WAV is, with nothing written. FLAC's and SDS's streams
// came out unreadable, and AIFF's header went out before its refusal. The
// formats written straight through arrive whole.
TEST_F(SoundFiles, AStreamThatCannotSeekTakesOnlyFormatsThatNeedNotGoBack) {
    const struct {
        const char *what;
        int format;
        bool refused;
    } cases[] = {
        {"WAV", kWav16, true},
        {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, true},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"SDS", SF_FORMAT_SDS | SF_FORMAT_PCM_16, true},
        {"AU", SF_FORMAT_AU | SF_FORMAT_PCM_16, false},
        {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
    };
    const int count = sizeof cases / sizeof cases[0];
    const std::vector<short> samples = ramp(20000, 3);
    // Standard output is made a pipe in a child, whose own is a file; it keeps
    // what each format sent for this process to read back.
    ChildResult child = run_in_child([&] {
        for (int i = 0; i < count; i++) {
            std::vector<float> data = as_floats(samples);
            SIGNAL sig = {};
            Fill_SIGNAL(&sig, (int)data.size(), 8000, 1, cases[i].format, 1, 1, data.data());
            Streamed streamed = write_to_standard_output(&sig);
            put_file_bytes(path("piped"), streamed.bytes);
            printf("%s: %d%s\n", cases[i].what, streamed.result,
                   streamed.output_kept ? "" : ", standard output closed");
            std::rename(path("piped").c_str(), path(cases[i].what).c_str());
        }
    });
    ASSERT_TRUE(child.exited) << "ended by signal " << child.status;

    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Streamed wav_fifo;
    std::string results; // the child's lines, as they should be
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].what);
        std::vector<float> data = as_floats(samples);
        SIGNAL sig = {};
        Fill_SIGNAL(&sig, (int)data.size(), 8000, 1, cases[i].format, 1, 1, data.data());
        Streamed to_fifo = write_to_fifo(fifo, &sig);
        if (i == 0)
            wav_fifo = to_fifo;
        std::string piped = file_bytes(path(cases[i].what));
        if (cases[i].refused) {
            ASSERT_NE(wav_fifo.result, 0) << "WAV, the model refusal, was written";
            std::string reason = std::string("Sound File system: ") +
                                 sf_error_number(wav_fifo.result) + " [wavwrite: opening file]\n";
            EXPECT_EQ(to_fifo.result, wav_fifo.result);
            EXPECT_EQ(to_fifo.printed, "Failed to open " + fifo + " for writting!\n" + reason);
            EXPECT_EQ(to_fifo.bytes.size(), 0u) << "bytes written into the FIFO";
            EXPECT_EQ(beginning(piped), "Failed to open - for writting!\n" + reason)
                << "down the pipe";
            results += std::string(cases[i].what) + ": " + std::to_string(wav_fifo.result) + "\n";
            continue;
        }
        EXPECT_EQ(to_fifo.result, 0) << to_fifo.printed;
        EXPECT_EQ(to_fifo.printed, "");
        for (const std::string &bytes : {to_fifo.bytes, piped}) {
            put_file_bytes(path("back"), bytes);
            SIGNAL back = {};
            ASSERT_EQ(read(path("back"), &back), 0);
            EXPECT_EQ(back.frames, 20000);
        }
        results += std::string(cases[i].what) + ": 0\n";
    }
    EXPECT_EQ(child.out, results) << "wavwrite to standard output as a pipe";
}

// Samples that no codec packs much: whole files of them are about as long as
// their samples.
std::vector<float> noise(size_t count) {
    std::vector<float> samples(count);
    unsigned state = 1;
    for (float &sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = (float)((state >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }
    return samples;
}

// A file-size limit stops the samples part-way, for every format: wavwrite
// says so with the system's reason and returns the error. The FLAC and Ogg
// files are of a length whose last blocks, the ones that no longer fit, the
// encoders write inside sf_close. The partial file stays.
TEST_F(SoundFiles, AWriteCutShortByAFileSizeLimitReturnsTheError) {
    const long limit = 64 * 1024;
    const struct {
        const char *what;
        int format;
        int frames;
    } cases[] = {
        {"WAV", kWav16, 100000},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32760},
        {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 290000},
    };
    const int count = sizeof cases / sizeof cases[0];
    // All cases run before any is checked (see run_in_child).
    ChildResult children[count];
    for (int i = 0; i < count; i++) {
        std::vector<float> samples = noise(cases[i].frames);
        std::string name = path(cases[i].what);
        children[i] = run_in_child([&] {
            signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing the process
            struct rlimit fsize = {(rlim_t)limit, (rlim_t)limit};
            setrlimit(RLIMIT_FSIZE, &fsize);
            SIGNAL sig = {};
            Fill_SIGNAL(&sig, cases[i].frames, 44100, 1, cases[i].format, 1, 1, samples.data());
            printf("result %d\n", wavwrite(name.c_str(), &sig));
        });
    }
    // One line for each step that met the limit: the writing, the close, or both.
    std::string cut =
        "Sound File system: System error : " + std::string(strerror(EFBIG)) + ". [wavwrite: ";
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(cases[i].what);
        const ChildResult &child = children[i];
        ASSERT_TRUE(child.exited);
        EXPECT_EQ(child.status, 0);
        std::string lines = child.out.substr(0, child.out.rfind("result "));
        EXPECT_NE(lines, "");
        for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) {
            std::string line = lines.substr(at, lines.find('\n', at) + 1 - at);
            EXPECT_TRUE(line == cut + "writting data to file]\n" || line == cut + "closing file]\n")
                << line;
        }
        EXPECT_EQ(child.out.substr(lines.size()), "result " + std::to_string(SF_ERR_SYSTEM) + "\n");
        EXPECT_EQ(file_bytes(path(cases[i].what)).size(), (size_t)limit)
            << "the partial file, as far as it went";
    }
}
#endif

// compare goes over the frames both signals have and reads no sample past
// either; the samples beyond hold differences that would show if it did.
TEST(Compare, StopsAtTheEndOfTheShorterSignal) {
    struct Case {
        const char *what;
        std::vector<float> first, second;
        int first_frames, second_frames;
    } cases[] = {
        {"processed shorter", {4, 5, 0, 0}, {3, 2, 900, 900}, 4, 2},
        {"original shorter", {4, 5, 900, 900}, {3, 2, 0, 0}, 2, 4},
    };
    for (const Case &c : cases) {
        // Exactly as long as the frames given, so a read past them is caught.
        std::vector<float> a(c.first.begin(), c.first.begin() + c.first_frames);
        std::vector<float> b(c.second.begin(), c.second.begin() + c.second_frames);
        SIGNAL original = {}, processed = {};
        Fill_SIGNAL(&original, c.first_frames, 8000, 1, kWav16, 1, 1, a.data());
        Fill_SIGNAL(&processed, c.second_frames, 8000, 1, kWav16, 1, 1, b.data());
        EXPECT_EQ(capture_stdout([&] { compare(&original, &processed); }),
                  "Max error: 3.000000  Min error: 1.000000  Mean: 2.000000  Std Dev: 2.236068\n")
            << c.what;
    }
}

} // namespace
