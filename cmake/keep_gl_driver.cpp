// Sanitizer builds only. The GL dispatcher and Mesa unload their driver modules
// when a window closes or the process ends, and LeakSanitizer then cannot name
// the drivers' own once-per-process allocations, so no suppression can match
// them. Holding the modules loaded keeps their names.
#include <dlfcn.h>

__attribute__((constructor)) static void keep_gl_driver_loaded() {
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    dlopen(MESA_DRI_DRIVER, RTLD_NOW | RTLD_NODELETE);
}
