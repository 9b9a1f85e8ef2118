// pause accuracy on the real PortTime clock, and the cost of opening and
// closing the MIDI stream (on these machines the open fails: no device).
#include "bench_util.h"
#include "tonex_lib.h"

static void report_pause(int wait, int calls) {
    std::vector<double> elapsed;
    for (int i = 0; i < calls; i++) {
        double start = now_ms();
        pause(wait);
        elapsed.push_back(now_ms() - start);
    }
    double low = percentile(elapsed, 0), high = percentile(elapsed, 1);
    bool within = low >= wait - 1 && high <= wait + 0.1;
    printf("pause(%d) x %d: min %.3f ms, median %.3f ms, p99 %.3f ms, max %.3f ms; "
           "every wait within [%d, %.1f] ms: %s\n",
           wait, calls, low, median(elapsed), percentile(elapsed, 0.99), high, wait - 1, wait + 0.1,
           within ? "yes" : "no");
}

static void report_start_close(int cycles) {
    std::vector<double> elapsed;
    {
        Quiet quiet; // every failed open prints a line
        for (int i = 0; i < cycles; i++) {
            double start = now_ms();
            midi_start();
            midi_close();
            elapsed.push_back(now_ms() - start);
        }
    }
    printf("midi_start + midi_close x %d: median %.3f ms, p99 %.3f ms (open result %d: %s)\n",
           cycles, median(elapsed), percentile(elapsed, 0.99), (int)retval,
           Pm_GetErrorText(retval));
}

int main() {
    report_start_close(200); // also starts the clock that pause waits on
    report_pause(2, 1000);
    report_pause(1000, 5);
    return 0;
}
