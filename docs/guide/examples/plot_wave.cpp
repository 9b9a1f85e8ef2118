// Draws the first 10 milliseconds of a sound file as a wave: sine.wav unless
// another file is named. The line in the middle is silence.
#include "graphics_lib.h"
#include "tonex_lib.h"

#include <cstdlib>

int main(int argc, char **argv) {
    const char *file = argc > 1 ? argv[1] : "sine.wav";
    SIGNAL sound;
    if (wavread(file, &sound) != 0)
        return 1;

    initwindow(440, 240);
    setbkcolor(15);
    cleardevice();
    setcolor(7);
    line(0, 120, 439, 120, 1); // silence
    setcolor(1);
    int shown = sound.samplerate / 100; // frames in 10 ms
    if (shown > sound.frames)
        shown = (int)sound.frames;
    moveto(0, 120);
    for (int i = 0; i < shown; i++) {
        float sample = sound.data[i * sound.channels]; // the first channel
        lineto(i * 439 / (shown - 1), 120 - (int)(sample * 110), 2);
    }
    update_display();
    pausefor(5000);
    closegraph();
    free(sound.data);
    return 0;
}
