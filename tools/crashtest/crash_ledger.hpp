#pragma once

#include <string>
#include <vector>

#include "engine/core/prefs.hpp"

namespace crashtest {

// What the crash test's writer stores, as a pure function of the frame number, so that a
// reopened store can be judged without any record kept outside it. Frame g (from 1) writes
// "frame" = g and, on a fixed schedule, integer, negative and string keys whose values all
// name the frame that wrote them; every few dozen frames a large string grows the journal.
class Ledger {
 public:
  // The keys frame `frame` writes, with their values.
  static engine::Prefs::Map WritesOf(int frame);
  // Applies frame `frame`'s writes to `prefs`.
  static void Write(engine::Prefs& prefs, int frame);
  // The whole store once frames 1..`frame` have been committed (frame 0: the empty store).
  static engine::Prefs::Map StateAfter(int frame);
  // The last frame a store says it holds: its "frame" key (0 when missing).
  static int FrameOf(const engine::Prefs::Map& store);

  struct Verdict {
    int lostValues = 0;      // acknowledged values missing, older than acknowledged, or wrong
    bool wholeFrame = true;  // the store is exactly the state after its own last frame
    std::vector<std::string> problems;  // one line per finding, for the report
  };
  // Judges `store` against frames 1..`acknowledged` having been acknowledged as committed.
  static Verdict Check(const engine::Prefs::Map& store, int acknowledged);
};

}  // namespace crashtest
