#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace crashtest {

// "ok", or what SQLite's integrity check found in the database at `file` (its findings joined
// by "; "), or why the file could not be opened.
inline std::string IntegrityCheck(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::string verdict;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    verdict = db ? sqlite3_errmsg(db) : "out of memory";
  } else {
    auto collect = [](void* out, int columns, char** values, char**) {
      auto& text = *static_cast<std::string*>(out);
      for (int i = 0; i < columns; ++i)
        text += (text.empty() ? "" : "; ") + std::string(values[i] ? values[i] : "");
      return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db, "PRAGMA integrity_check", collect, &verdict, &error) != SQLITE_OK) {
      verdict = error ? error : "integrity_check failed";
    }
    sqlite3_free(error);
  }
  sqlite3_close(db);
  return verdict;
}

}  // namespace crashtest
