/*
 * Runs the install-deps script under bash with a PATH reduced to a folder of links, so the test
 * decides which build tools the script can find: all of them, or all but one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kScript = ENTRENA_SOURCE_CONTENT "/../scripts/install-deps";

// A PATH holding the commands the build needs, as links, but for `leaveOut`, and never a
// package manager.
std::string PathWithout(const test_support::TempDir& bin, const std::string& leaveOut) {
  for (const char* command :
       {"cmake", "ninja", "g++", "clang++", "clang-format", "clang-tidy", "python3", "espeak-ng",
        "sox", "rsvg-convert", "ffmpeg", "chromium", "node", "npm", "em++"}) {
    // An empty `leaveOut` equals no command, so everything found gets linked.
    if (command == leaveOut) continue;
    // This lookup goes through a shell with the test's own PATH, before the reduced one is in use.
    const std::string found =
        test_support::RunProgram("/bin/sh", {"-c", std::string("command -v ") + command}).out;
    if (found.empty()) continue;  // the test below says so if this machine lacks it
    // Drops the newline that ends the output: "/usr/bin/sox\n" has 13 characters and the first 12
    // are the link's target.
    fs::create_symlink(found.substr(0, found.size() - 1), bin.Path() / command);
  }
  return bin.Path().string();
}

TEST(InstallDeps, AMachineThatHasEverythingNeedsNoPackageManager) {
  test_support::TempDir bin("entrena-bin");
  // Bash is given by its full path because the reduced PATH holds no shell.
  const auto run =
      test_support::RunProgram("/bin/bash", {kScript}, "", {{"PATH", PathWithout(bin, "")}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
}

TEST(InstallDeps, WithoutAPackageManagerWhatIsMissingIsNamed) {
  test_support::TempDir bin("entrena-bin");
  const auto run = test_support::RunProgram("/bin/bash", {kScript}, "",
                                            {{"PATH", PathWithout(bin, "clang-tidy")}});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "install-deps: these are missing and there is no apt-get to install them:\n"
            "  clang-tidy (for clang-tidy)\n"
            "Install them with this system's package manager (the names are Debian's), then run "
            "this again.\n");
}

}  // namespace
