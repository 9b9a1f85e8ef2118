// An X server of a test's own (Xvfb on a free display number), for tests that
// take the X server away from a program or fill it with windows, without
// touching the display other tests share.
#pragma once

#include <sys/types.h>

#include <string>

struct PrivateDisplay {
    pid_t pid = -1;
    std::string name; // ":N", for DISPLAY
};

// What the server does when its last client leaves: nothing, or what a server
// does unless told otherwise (as xvfb-run starts Xvfb): it resets itself, and
// drops the connections that come while it does.
enum ServerReset { RESET_NEVER, RESET_WHEN_LEFT };

// Starts the server and returns once it takes connections; pid -1 if it failed.
PrivateDisplay start_private_display(const char *screen = "800x600x24",
                                     ServerReset reset = RESET_NEVER);
// Kills the server (SIGKILL: gone at once, as when it crashes) and reaps it.
// Its display number stays unused by other servers while this process runs.
void kill_private_display(PrivateDisplay &display);
