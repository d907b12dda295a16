// The entrena program as a person meets it: play on the shipped content, the log kept out of
// the screen, the screens shown once they have settled, Spanish throughout; the data folder
// private to its owner.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/process.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kContent = ENTRENA_SOURCE_CONTENT;

test_support::ProgramResult Play(const test_support::TempDir& data, const std::string& typed,
                                 std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"play", "--content", kContent, "--data", data / "datos"};
  args.insert(args.end(), more.begin(), more.end());
  return test_support::RunProgram(ENTRENA_BINARY, args, typed);
}

// The screens play printed, each the lines after a prompt.
std::vector<std::string> Screens(const std::string& out) {
  std::vector<std::string> screens;
  std::size_t at = 0;
  while ((at = out.find("> ", at)) != std::string::npos) {
    at += 2;
    const std::size_t end = out.find("> ", at);
    screens.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return screens;
}

TEST(PlayProgram, LogLinesGoToTheDataFoldersLogNotToTheScreen) {
  test_support::TempDir data;
  const auto run = Play(data, "1 Ana\n2\nquit\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("| ¡Hola, Ana!"));
  EXPECT_THAT(run.out, Not(HasSubstr("firstBoot es igual a")));
  EXPECT_EQ(run.err, "");
  const std::string log = data.Get("datos/entrena.log");
  EXPECT_THAT(log, HasSubstr("firstBoot es igual a 0\n"));
  EXPECT_THAT(log, HasSubstr("El valor de panel es: menuPrincipalC\n"));

  // --verbose prints them to standard error as well.
  const auto verbose = Play(data, "quit\n", {"--verbose"});
  EXPECT_THAT(verbose.err, HasSubstr("firstBoot es igual a 0\n"));
  EXPECT_THAT(verbose.out, Not(HasSubstr("firstBoot es igual a")));
}

TEST(PlayProgram, EachScreenIsShownOnceItHasSettled) {
  test_support::TempDir data;
  // Into the settings section, then into a home routine; after each, a bare line shows the
  // screen again without doing anything.
  const auto run = Play(data, "1 Ana\n2\n7\n\n1\n1\n1\n\nquit\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto screens = Screens(run.out);
  ASSERT_GE(screens.size(), 8u) << run.out;
  // The settings show the name typed at the login, ready to be changed.
  EXPECT_THAT(screens[2], HasSubstr("| [2] ✎ «Ana»\n"));
  EXPECT_EQ(screens[2], screens[3]);
  EXPECT_THAT(screens[6], HasSubstr("| == AbsRutina =="));
  EXPECT_EQ(screens[6], screens[7]);
}

TEST(PlayProgram, ItsOwnMessagesAndHelpAreInSpanish) {
  test_support::TempDir data;
  const auto run = Play(data, "99\nfoo\n2 x\npress Nada\nwait x\nhelp\nquit\n");
  EXPECT_EQ(run.err,
            "no hay ningún [99] en la pantalla\n"
            "no conozco la orden \"foo\" (help lista las órdenes)\n"
            "[2] es un botón: escribe solo el número para pulsarlo\n"
            "se esperaba un botón activo en \"Nada\", pero hay ningún objeto\n"
            "wait necesita un número de segundos, no \"x\"\n")
      << run.out;
  EXPECT_THAT(run.out, HasSubstr("Órdenes (una por línea"));
  for (const char* english : {"Commands", "press the button", "unknown", "there is no",
                              "the active scene", "the global audio pause"}) {
    EXPECT_THAT(run.out, Not(HasSubstr(english)));
  }
}

TEST(ProgramFolders, TheDataFolderIsMadePrivateToItsOwner) {
  test_support::TempDir scratch;
  const auto run = test_support::RunProgram(
      ENTRENA_BINARY, {"run", "-", "--content", kContent, "--data", scratch / "a/b"}, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* folder : {"a", "a/b"}) {
    struct stat st {};
    ASSERT_EQ(stat((scratch / folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

TEST(ProgramFolders, VersionIsTheOneOfTheBuild) {
  const auto run = test_support::RunProgram(ENTRENA_BINARY, {"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, testing::MatchesRegex("entrena [0-9]+\\.[0-9]+\\.[0-9]+\n"));
}

}  // namespace
