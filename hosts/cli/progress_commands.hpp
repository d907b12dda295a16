#pragma once

#include <filesystem>

#include "hosts/cli/program.hpp"

namespace cli {

// `entrena export FILE`: writes the progress of the store in `data` to FILE (replacing it only
// once the new file is whole).
int ExportProgress(const std::filesystem::path& data, const std::filesystem::path& file,
                   Terminal& t);
// `entrena import FILE`: checks all of FILE, then applies it to the store in `data` in one
// commit; a file with any fault changes nothing. What it replaces is kept beside the store.
int ImportProgress(const std::filesystem::path& data, const std::filesystem::path& file,
                   Terminal& t);
// `entrena undo-import`: puts back the progress the last import replaced.
int UndoImport(const std::filesystem::path& data, Terminal& t);

}  // namespace cli
