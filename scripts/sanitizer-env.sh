# The settings every sanitized program here runs with: the sanitizer build's
# tests (scripts/test.sh) and the fuzz target (scripts/fuzz.sh), which source
# it. Any report ends the program and fails the run; leaks are reported, less
# those tests/support/lsan.supp names.
#
# intercept_tls_get_addr=0: the sanitizer runtime of GCC 12 takes a dynamic TLS
# block (of a library loaded at run time) that happens to start 16 bytes into a
# page for one laid out by glibc 2.19 and older, and records a bogus range
# before it; the leak check at exit then crashes in its own tracer ("Tracer
# caught signal 11") now and then, as the heap's layout falls.
# shellcheck shell=bash
suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/support/lsan.supp
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$suppressions:print_suppressions=0
