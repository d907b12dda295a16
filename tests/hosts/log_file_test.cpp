/*
 * Checks the log file on a real folder: its size stays bounded by turning over into one older
 * file, it is readable by its owner alone, and a symbolic link in its place is refused.
 */
#include "hosts/common/log_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(LogFiles, OnlyTheNewestFewMegabytesAreKept) {
  test_support::TempDir dir;
  const fs::path file = dir.Path() / host::LogFile::kName;
  const std::string line(1000, 'x');
  {
    // The block closes the log before the sizes are read.
    host::LogFile log(file);
    // Three times the limit: the file turns over twice.
    for (std::uintmax_t written = 0; written < 3 * host::LogFile::kMaxBytes; written += 1001) {
      log.Write(line);
    }
    log.Write("la última");
  }
  const fs::path older = dir.Path() / (std::string(host::LogFile::kName) + ".1");
  EXPECT_LE(fs::file_size(file), host::LogFile::kMaxBytes);
  EXPECT_LE(fs::file_size(older), host::LogFile::kMaxBytes);
  // The older file is nearly full, which shows that turning over waits until the limit is close.
  EXPECT_GT(fs::file_size(older), host::LogFile::kMaxBytes - 2000);
  const std::string kept = test_support::ReadFile(file);
  EXPECT_TRUE(kept.ends_with("\nla última\n"));
  EXPECT_FALSE(fs::exists(dir.Path() / (std::string(host::LogFile::kName) + ".2")));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFiles, ALinkWhereTheLogGoesIsNotFollowed) {
  test_support::TempDir dir;
  dir.Put("elsewhere", "untouched");
  fs::create_symlink(dir.Path() / "elsewhere", dir.Path() / host::LogFile::kName);
  EXPECT_THROW(host::LogFile(dir.Path() / host::LogFile::kName), std::runtime_error);
  EXPECT_EQ(dir.Get("elsewhere"), "untouched");
}

}  // namespace
