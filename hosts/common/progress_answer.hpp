#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "app/state/progress_file.hpp"

namespace host {

// What the page is answered about an import or an undo, by `entrena serve` and by the phone
// build alike: the HTTP status and the body.
// NOLINTNEXTLINE(bugprone-exception-escape): its implicit moves only move an int and a json
struct ProgressAnswer {
  int status = 200;
  nlohmann::json body;
};

// Done: 200 and the model's `version`. Else `failed` (409 when the import asks first, with the
// counts to ask with), the code, the reason in the app's words for the page and in English for
// whoever wants the detail, `nothing` said after it where nothing was changed.
ProgressAnswer AnswerProgress(const app::ProgressOutcome& outcome, int failed, long version,
                              std::string_view nothing);

}  // namespace host
