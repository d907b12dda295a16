/*
 * Checks the helpers that other tests rely on: a temporary folder that cannot be made, one that is
 * cleaned up, and a child program's streams and exit code. The failing case points TMPDIR at a
 * missing folder through ScopedEnv, which puts the earlier value back on every way out of the
 * test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, because the setenv() below may overwrite the text getenv() points to.
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object, as a literal does.
  const char* name_;
  std::string old_;
};

TEST(TestSupport, ATemporaryFolderThatCannotBeMadeSaysWhyInsteadOfGoingOn) {
  ScopedEnv tmp("TMPDIR", "/nonexistent-entrena");
  try {
    test_support::TempDir dir("entrena-test");
    FAIL() << "made " << dir.Path();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot make a temporary folder /nonexistent-entrena/entrena-test-XXXXXX: No such "
              "file or directory");
  }
}

TEST(TestSupport, ATemporaryFolderGoesWithWhatItHolds) {
  // Declared outside the block so the path can still be checked after dir is destroyed.
  std::filesystem::path kept;
  {
    test_support::TempDir dir("entrena-test");
    dir.Put("a/b.txt", "hola");
    EXPECT_EQ(dir.Get("a/b.txt"), "hola");
    EXPECT_EQ(dir.Get("c.txt"), "(missing)");
    kept = dir.Path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestSupport, AProgramRunsWithItsInputAndEnvironment) {
  const auto run = test_support::RunProgram(
      "/bin/sh", {"-c", "cat; echo \"$GREETING\" >&2; exit 3"}, "entrada", {{"GREETING", "hola"}});
  EXPECT_EQ(run.out, "entrada");
  EXPECT_EQ(run.err, "hola\n");
  EXPECT_EQ(run.exitCode, 3);
}

}  // namespace
