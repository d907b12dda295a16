/*
 * Turns a progress outcome into a status and JSON body: success returns at once, failure fills a
 * common body that the ask-first case extends.
 */
#include "hosts/common/progress_answer.hpp"

#include <string>

namespace host {

ProgressAnswer AnswerProgress(const app::ProgressOutcome& outcome, int failed, long version,
                              std::string_view nothing) {
  if (outcome.Ok()) return {200, {{"applied", true}, {"version", version}}};
  // With kNotSaved the change took effect but was not saved, so `nothing` is left off the error.
  const bool changed = outcome.code == app::ProgressCode::kNotSaved;
  ProgressAnswer answer{failed,
                        {{"applied", false},
                         {"code", app::CodeName(outcome.code)},
                         {"reason", app::SpanishReason(outcome)},
                         {"error", outcome.error + std::string(changed ? "" : nothing)}}};
  if (outcome.code == app::ProgressCode::kAsksFirst) {
    answer.status = 409;
    answer.body["replaces"] = outcome.replaces;
    answer.body["brings"] = outcome.brings;
  }
  return answer;
}

}  // namespace host
