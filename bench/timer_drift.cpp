// How far the workout timer drifts from the time that really passed.
//
// Runs a 15-minute CtrTiempo through a real Runtime on a jittery frame-time sequence (a fixed
// seed: mostly 60 Hz with noise, some dropped frames and a few long stalls), then on a steady
// 60 Hz, and reports, on the frame the timer finishes, the timer's own total against the exact
// sum of the frame times. Exits 1 when the timer is off by a frame or more, or does not finish
// on the first frame past 900 s.

#include <cmath>
#include <cstdio>

#include "bench/drift.hpp"

namespace {

// Prints the report and returns whether the timer kept to the real time within a frame.
bool Report(const char* title, const bench::DriftRun& run) {
  const double drift = run.Drift();
  std::printf("%s\n", title);
  std::printf("  frames:               %lld (longest %.3f s, last %.4f s)\n",
              static_cast<long long>(run.frames), run.longest, run.lastFrame);
  std::printf("  sum of frame times:   %.6f s\n", run.wall);
  std::printf("  timer's total:        %.6f s\n", run.counted);
  std::printf("  timer - frame times:  %+.6f s (%.2f%% of the last frame)\n", drift,
              100 * std::fabs(drift) / run.lastFrame);
  std::printf("  finished on time:     %s\n", run.onTime ? "yes" : "no");
  std::printf("  plain float count:    %+.6f s off\n", run.naiveOff);
  std::printf("  runtime's clock:      %+.6f s off\n", run.clockOff);
  return run.onTime && std::fabs(drift) < run.lastFrame;
}

}  // namespace

int main() {
  const bool a = Report("jittery frames (fixed seed)", bench::RunTimerDrift(true));
  const bool b = Report("steady 60 Hz", bench::RunTimerDrift(false));
  return a && b ? 0 : 1;
}
