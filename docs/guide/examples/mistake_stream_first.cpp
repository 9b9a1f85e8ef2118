// A mistake: opening an audio stream before starting the audio system.
#include "tonex_lib.h"

static int silence(const void *, void *, unsigned long, const PaStreamCallbackTimeInfo *,
                   PaStreamCallbackFlags, void *) {
    return paComplete;
}

int main() {
    AUDIOSTREAM stream = {nullptr, 44100, 2, 0, paFloat32, 256};
    // initialiseAudioSystem() belongs before this line
    PaError err = openDefaultAudioStream(&stream, silence, nullptr);
    checkErr(err, kAudioSystem, "opening");
    return 0;
}
