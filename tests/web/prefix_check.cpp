// A program on the web build's dependencies, as the libraries' web sections
// will use them: an Allegro display on SDL2 with a filled rectangle and a PNG
// (read through a memfile, as graphics_lib reads one) drawn, and a sound file
// of each codec written and read back with libsndfile. It prints "ok: " or
// "FAILED: " for each check, then "done"; prefix_check.py reads that from the
// page's console and the pixels from a screenshot.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_primitives.h>
#include <emscripten.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Where prefix_check.py looks; prefix_check.sh makes the picture: 48x32, its
// top half orange, its bottom half green (a picture read upside down shows).
const char *PICTURE_PATH = "/pattern.png";
const float RECTANGLE[4] = {100, 100, 300, 200};
const float PICTURE_AT[2] = {400, 300};

const int SAMPLE_RATE_HZ = 48000; // one Opus takes
const int FRAMES = SAMPLE_RATE_HZ / 2;
const double TONE_HZ = 440;
const double AMPLITUDE = 0.5;

struct Codec {
    const char *name;
    int format;
    const char *path;
    bool lossless;
};

const Codec CODECS[] = {
    {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "/tmp/check.wav", true},
    {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "/tmp/check.flac", true},
    {"Ogg/Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "/tmp/check.ogg", false},
    {"Ogg/Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "/tmp/check.opus", false},
};

int failures = 0;

void report(bool ok, const char *what, const char *detail) {
    std::printf("%s: %s%s%s\n", ok ? "ok" : "FAILED", what, *detail ? ": " : "", detail);
    if (!ok)
        failures++;
}

// Whether BITMAP was made, with its size.
void report_made(const char *what, ALLEGRO_BITMAP *bitmap) {
    char size[32] = "";
    if (bitmap)
        std::snprintf(size, sizeof size, "%dx%d", al_get_bitmap_width(bitmap),
                      al_get_bitmap_height(bitmap));
    report(bitmap != nullptr, what, size);
}

std::vector<unsigned char> read_file(const char *path) {
    std::vector<unsigned char> bytes;
    FILE *file = std::fopen(path, "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back((unsigned char)c);
    std::fclose(file);
    return bytes;
}

ALLEGRO_BITMAP *load_picture_through_memfile() {
    std::vector<unsigned char> bytes = read_file(PICTURE_PATH);
    if (bytes.empty())
        return nullptr;
    ALLEGRO_FILE *memfile = al_open_memfile(bytes.data(), (int64_t)bytes.size(), "r");
    if (!memfile)
        return nullptr;
    ALLEGRO_BITMAP *picture = al_load_bitmap_f(memfile, ".png");
    al_fclose(memfile);
    return picture;
}

// The scene prefix_check.py finds in the screenshot.
bool draw_scene() {
    bool ok =
        al_init() && al_init_primitives_addon() && al_init_image_addon() && al_init_font_addon();
    report(ok, "Allegro and its addons started", "");
    if (!ok)
        return false;
    ALLEGRO_DISPLAY *display = al_create_display(640, 480);
    report_made("display", display ? al_get_backbuffer(display) : nullptr);
    ALLEGRO_BITMAP *picture = load_picture_through_memfile();
    report_made("PNG read through a memfile", picture);
    ALLEGRO_FONT *font = al_create_builtin_font();
    report(font != nullptr, "the builtin font", "");
    if (!display || !picture)
        return false;
    al_clear_to_color(al_map_rgb(0, 0, 64));
    al_draw_filled_rectangle(RECTANGLE[0], RECTANGLE[1], RECTANGLE[2], RECTANGLE[3],
                             al_map_rgb(255, 0, 0));
    al_draw_bitmap(picture, PICTURE_AT[0], PICTURE_AT[1], 0);
    al_flip_display();
    return true;
}

double tone(int frame) {
    return AMPLITUDE * std::sin(2 * M_PI * TONE_HZ * frame / SAMPLE_RATE_HZ);
}

// The level (RMS) and the number of sign changes, which a lossy codec keeps
// for a steady tone whatever its delay.
void measure(const std::vector<float> &samples, double *rms, int *crossings) {
    double sum = 0;
    *crossings = 0;
    for (size_t i = 0; i < samples.size(); i++) {
        sum += samples[i] * samples[i];
        if (i > 0 && (samples[i - 1] < 0) != (samples[i] < 0))
            (*crossings)++;
    }
    *rms = samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

void check_codec(const Codec &codec) {
    char detail[200];
    SF_INFO info = {};
    info.samplerate = SAMPLE_RATE_HZ;
    info.channels = 1;
    info.format = codec.format;
    SNDFILE *out = sf_open(codec.path, SFM_WRITE, &info);
    if (!out) {
        report(false, codec.name, sf_strerror(nullptr));
        return;
    }
    std::vector<float> written(FRAMES);
    for (int i = 0; i < FRAMES; i++)
        written[i] = (float)tone(i);
    sf_count_t wrote = sf_writef_float(out, written.data(), FRAMES);
    sf_close(out);

    SF_INFO read_info = {};
    SNDFILE *in = sf_open(codec.path, SFM_READ, &read_info);
    if (!in) {
        report(false, codec.name, sf_strerror(nullptr));
        return;
    }
    std::vector<float> read(FRAMES);
    sf_count_t got = sf_readf_float(in, read.data(), FRAMES);
    sf_close(in);
    read.resize(got < 0 ? 0 : (size_t)got);

    double written_rms, read_rms;
    int written_crossings, read_crossings;
    measure(written, &written_rms, &written_crossings);
    measure(read, &read_rms, &read_crossings);
    double level_db = 20 * std::log10(read_rms / written_rms);
    double largest_error = 0;
    for (size_t i = 0; i < read.size(); i++)
        largest_error = std::fmax(largest_error, std::fabs(read[i] - written[i]));
    bool ok = wrote == FRAMES && got == FRAMES &&
              (read_info.format & SF_FORMAT_TYPEMASK) == (codec.format & SF_FORMAT_TYPEMASK);
    // 16 bits keep a sample to a step (libsndfile scales by 32767 to write and
    // by 32768 to read); a lossy codec keeps the tone's level and pitch.
    if (codec.lossless)
        ok = ok && largest_error <= 1.0 / 32768 + 1e-6;
    else
        ok = ok && std::fabs(level_db) < 1 && std::abs(read_crossings - written_crossings) <= 4;
    std::snprintf(detail, sizeof detail,
                  "%lld frames written, %lld read; level %+.2f dB, %d of %d sign changes, "
                  "largest difference %.6f",
                  (long long)wrote, (long long)got, level_db, read_crossings, written_crossings,
                  largest_error);
    report(ok, codec.name, detail);
}

} // namespace

int main() {
    bool drawn = draw_scene();
    // The browser shows the frame once the program yields to it.
    emscripten_sleep(100);
    for (const Codec &codec : CODECS)
        check_codec(codec);
    std::printf("done: %s, %d failed\n", drawn ? "drawn" : "not drawn", failures);
    return 0;
}
