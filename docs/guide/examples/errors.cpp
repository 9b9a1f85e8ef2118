// checkErr prints one line for a failure and says nothing for success.
#include "tonex_lib.h"

#include <cstdio>

int main() {
    checkErr(paNoError, kAudioSystem, "all is well"); // prints nothing
    checkErr(paInvalidChannelCount, kAudioSystem, "opening the stream");
    checkErr(pmInvalidDeviceId, kMIDISystem, "opening device 7");
    checkErr(SF_ERR_UNRECOGNISED_FORMAT, kSndFileSystem, "reading song.wav");
    checkErr(-1, 99, "a scope that is none of the three");

    int err = checkErr(paTimedOut, kAudioSystem, "waiting"); // gives back its code
    printf("checkErr returned %d\n", err);
    return 0;
}
