#pragma once

// What a page's input does to the app, shared by the two front ends that take the page's
// inputs: `entrena serve` (on its frame thread) and the phone build's Worker. Each host reads
// the input (ParseInput), applies it here between frames, and answers with what came of it.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/state/progress_file.hpp"
#include "hosts/common/driver.hpp"
#include "hosts/common/progress_answer.hpp"
#include "hosts/web/browser_web_view.hpp"
#include "hosts/web/input.hpp"

namespace web {

// What became of an input.
struct InputOutcome {
  bool applied = false;
  std::string why;                // when not applied
  long version = 0;               // the model version published after it
  std::string text;               // what an ExportInput produced
  app::ProgressOutcome progress;  // what came of an ImportInput or an UndoImportInput
};

// Applies `input` to the app between frames.
InputOutcome ApplyInput(host::Driver& driver, BrowserWebViews& views, PageInput& input);

// An answer to the page: the HTTP status and the JSON body.
using InputAnswer = host::ProgressAnswer;

// What POST /input answers once the input was applied or refused (its version set).
InputAnswer AnswerInput(const InputOutcome& outcome);
// What POST /import and POST /import/undo answer once applied (the outcome's version set).
InputAnswer AnswerImport(const InputOutcome& outcome);
InputAnswer AnswerUndoImport(const InputOutcome& outcome);

// Reads a progress file to import (`agreed`: the count of stored sessions the person agreed
// to replace, when asked); a file that cannot be imported gives nothing and its answer in
// `refused` (nothing was imported).
std::optional<ImportInput> ReadImport(std::string_view text, std::optional<std::size_t> agreed,
                                      InputAnswer& refused);
// The answer to a progress file larger than an import takes.
InputAnswer ImportTooLarge();

}  // namespace web
