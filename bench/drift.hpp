#pragma once

#include <cstdint>

namespace bench {

// One 15-minute CtrTiempo run through a real Runtime, and how far the timer's count is from
// the exact sum of the frame times on the frame it finishes.
struct DriftRun {
  std::int64_t frames = 0;
  float longest = 0;     // the longest frame, seconds
  double lastFrame = 0;  // the frame it finished on, seconds
  double wall = 0;       // exact sum of the frame times
  double counted = 0;    // the timer's own total
  double naiveOff = 0;   // how far a plain float count is off
  double clockOff = 0;   // how far the runtime's shown clock is off
  bool onTime = false;   // it finished on the first frame past the total

  double Drift() const { return counted - wall; }
};

// Frame times as a phone delivers them (a fixed seed: mostly 60 Hz with noise, some dropped
// frames, a few long stalls) when `jittery`, else a steady 60 Hz.
DriftRun RunTimerDrift(bool jittery);

}  // namespace bench
