#pragma once

// What the reliability tests share: folders on a RAM disk when there is one, child processes
// and the store's integrity check.

#include <filesystem>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/crashtest/integrity.hpp"

namespace reliability {

namespace fs = std::filesystem;

// A fresh folder removed with everything in it afterwards; on a RAM disk when there is one,
// so that the store's many fsyncs cost nothing.
class TempDir : public test_support::TempDir {
 public:
  TempDir() : test_support::TempDir("entrena-reliability", Place::Ram) {}
  // The name the reliability tests were first written with.
  const fs::path& path() const { return Path(); }
};

using test_support::ChildResult;
using test_support::InChild;
using test_support::ProgramResult;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::Send;
using test_support::WriteFile;

inline std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

// "ok", or what SQLite's integrity check found in the database at `file`.
using crashtest::IntegrityCheck;

}  // namespace reliability
