// tonex_lib.h compiles on its own, and its pause lives beside the system's
// pause() whichever header comes first.
#include "tonex_lib.h"
#include <unistd.h>

void (*library_pause_after_system())(int) {
    return &pause;
}
