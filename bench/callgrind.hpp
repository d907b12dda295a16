#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Instruction counts, which a busy machine cannot disturb: a program run under callgrind counts
// the instructions of the sections it marks, and its parent reads them back by label.

// True when this process runs under valgrind.
bool UnderValgrind();

// Marks the start and the end of one counted section, `label`: only what runs inside sections
// is counted.
void BeginCount();
void EndCount(const std::string& label);

template <class F>
void CountInstructions(const std::string& label, F&& work) {
  BeginCount();
  work();
  EndCount(label);
}

struct CountRun {
  std::map<std::string, double> counts;  // instructions by section label
  std::string error;                     // why there are none
};

// Runs `args` (a program and its arguments) under callgrind with its output files in `scratch`,
// and reads back each section's instructions.
CountRun RunUnderCallgrind(const std::vector<std::string>& args,
                           const std::filesystem::path& scratch);

}  // namespace bench
