// A program of someone else's, compiled against the zip's include/ and lib/
// alone in each way the zip's README gives (zip_check.sh): a window with
// shapes and text read back, a sound file written and read in each codec, the
// MIDI devices listed. Prints one line per check and "outside: ok" at the end;
// exits with 1 at the first check that fails. Its sine uses M_PI, as a
// student's first sound program does: the README's lines must allow it, and
// the package files under -std=c++17 too.
#include <graphics_lib.h>
#include <tonex_lib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

static void check(bool good, const char *what) {
    printf("%s: %s\n", what, good ? "yes" : "NO");
    if (!good)
        exit(1);
}

static bool back_buffer_has(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    unsigned char pr, pg, pb;
    al_unmap_rgb(al_get_pixel(al_get_backbuffer(DISPLAY), x, y), &pr, &pg, &pb);
    return pr == r && pg == g && pb == b;
}

static bool any_pixel_in(int left, int top, int right, int bottom, unsigned char r, unsigned char g,
                         unsigned char b) {
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++)
            if (back_buffer_has(x, y, r, g, b))
                return true;
    return false;
}

static void draw_and_write() {
    initwindow(320, 200);
    cleardevice();
    filled_rectangle(20, 20, 60, 60, 4);
    initfont(); // from data\ beside this program, whatever the working folder
    setcolor(14);
    outtextxy(100, 100, "outside");
    update_display();
    check(back_buffer_has(40, 40, 255, 0, 0), "a filled rectangle drawn");
    check(any_pixel_in(100, 100, 156, 113, 255, 255, 0), "text drawn with the font");
    closegraph();
}

static void sound_files() {
    const int frames = 4410;
    std::vector<float> samples(frames);
    for (int i = 0; i < frames; i++)
        samples[i] = (float)(0.5 * sin(2 * M_PI * i / 100));
    const struct {
        const char *name;
        int format;
    } files[] = {
        {"outside.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"outside.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"outside.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"outside.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    };
    for (const auto &file : files) {
        SIGNAL written = {};
        Fill_SIGNAL(&written, frames, 48000, 1, file.format, 1, 1, samples.data());
        SIGNAL read = {};
        bool good = wavwrite(file.name, &written) == 0 && wavread(file.name, &read) == 0 &&
                    read.frames == frames && read.format == file.format;
        free(read.data);
        remove(file.name);
        char what[64];
        snprintf(what, sizeof what, "%s written and read back", file.name);
        check(good, what);
    }
}

// The dialogue's listing, with no id to read (standard input is at its end).
static void midi_devices() {
    initialiseMIDISystem();
    PortMidiStream *out = nullptr;
    select_midi_out(&out);
    printf("MIDI devices: %d\n", Pm_CountDevices());
    terminateMIDISystem();
    check(out == nullptr && retval == pmInvalidDeviceId, "MIDI dialogue ended with the input");
}

int main() {
    draw_and_write();
    sound_files();
    midi_devices();
    printf("outside: ok\n");
    return 0;
}
