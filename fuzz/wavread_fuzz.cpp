// libFuzzer target: arbitrary bytes as a sound file, read whole by wavread,
// then described and compared with itself, as a program on the library would.
// Built and run by scripts/fuzz.sh.
#include "tonex_lib.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static int file_fd = -1;
static char file_name[64];

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // One in-memory file, rewritten for every input; libsndfile opens it by name.
    file_fd = memfd_create("fuzz_input", 0);
    if (file_fd < 0) {
        perror("memfd_create");
        abort();
    }
    snprintf(file_name, sizeof file_name, "/proc/self/fd/%d", file_fd);
    // The library reports on standard output; the fuzzer's own lines use the error stream.
    if (!freopen("/dev/null", "w", stdout))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (ftruncate(file_fd, 0) != 0 || pwrite(file_fd, data, size, 0) != (ssize_t)size)
        abort();
    SIGNAL sig;
    if (wavread(file_name, &sig) != 0)
        return 0;
    displaySndInfo(&sig);
    compare(&sig, &sig);
    free(sig.data);
    return 0;
}
