/*
 * Checks the bookkeeping of the crash test first and then the crash test program itself. The
 * ledger derives from a frame number what that frame writes and what the store should hold after
 * it, so a stored map can be judged against the last acknowledged frame. Its verdict keeps two
 * questions apart: how many acknowledged values are gone, and whether the map is the exact state
 * after one frame. The later tests run the real binary on a temporary folder, then open the store
 * it left and apply the same ledger to it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/state/workout_record.hpp"
#include "engine/store/sqlite_prefs.hpp"
#include "tests/support/reliability.hpp"
#include "tools/crashtest/crash_ledger.hpp"

namespace {

using crashtest::Ledger;
using engine::Prefs;
using reliability::RunProgram;
using reliability::TempDir;
using testing::ElementsAre;
using testing::MatchesRegex;

TEST(CrashLedger, EachStateIsTheOneBeforeWithItsFrameWritten) {
  Prefs::Map state;
  for (int frame = 1; frame <= 230; ++frame) {
    // Later frames overwrite keys of earlier ones, so `state` is built up independently of
    // StateAfter(), which has to agree at each step.
    for (auto& [key, value] : Ledger::WritesOf(frame)) state[key] = value;
    ASSERT_EQ(Ledger::StateAfter(frame), state) << frame;
    ASSERT_EQ(Ledger::FrameOf(state), frame);
  }
  EXPECT_TRUE(Ledger::StateAfter(0).empty());
}

TEST(CrashLedger, AStoreAtOrPastTheAcknowledgedFrameLosesNothing) {
  // A store may be ahead of the acknowledged frame: a writer can die after its commit but before
  // reporting it, and that is no loss.
  for (int stored : {40, 41, 99}) {
    Ledger::Verdict verdict = Ledger::Check(Ledger::StateAfter(stored), 40);
    EXPECT_EQ(verdict.lostValues, 0) << stored;
    EXPECT_TRUE(verdict.wholeFrame) << stored;
    EXPECT_TRUE(verdict.problems.empty()) << stored;
  }
}

TEST(CrashLedger, AStoreBehindTheAcknowledgedFrameCountsEveryValueItLacks) {
  // Frame 13 writes frame, n13 and s2; frame 14 writes frame, n14, neg2 and s3.
  Ledger::Verdict verdict = Ledger::Check(Ledger::StateAfter(12), 14);
  // The two frames make 3 + 4 = 7 writes, but both write `frame`, and a key counts once: 6.
  EXPECT_EQ(verdict.lostValues, 6);
  // Old but complete: the map is exactly the state after frame 12, so being behind does not make
  // it a torn frame.
  EXPECT_TRUE(verdict.wholeFrame);
  EXPECT_THAT(verdict.problems,
              ElementsAre("frame: holds frame 12's value; frame 14's was acknowledged",
                          "n13: missing; frame 13 wrote it and was acknowledged",
                          "n14: missing; frame 14 wrote it and was acknowledged",
                          "neg2: missing; frame 14 wrote it and was acknowledged",
                          "s2: holds frame 2's value; frame 13's was acknowledged",
                          "s3: holds frame 3's value; frame 14's was acknowledged"));
}

TEST(CrashLedger, HalfAFrameAndForeignValuesAreFound) {
  Prefs::Map half = Ledger::StateAfter(20);
  half["frame"] = 21;  // frame 21 also writes n4, neg0 and s10
  Ledger::Verdict verdict = Ledger::Check(half, 20);
  // Everything acknowledged up to frame 20 is still there; what is wrong is that the counter says
  // 21 without the rest of that frame.
  EXPECT_EQ(verdict.lostValues, 0);
  EXPECT_FALSE(verdict.wholeFrame);
  EXPECT_THAT(
      verdict.problems,
      ElementsAre("the store is not the state after frame 21 (n4 is 4 instead of 21, s10 "
                  "is \"v10:ñandú·ñandú·ñ...\" instead of \"v21:xxxxxxxxxxxxxxxxxxxx...\", neg0 is "
                  "missing)"));

  Prefs::Map foreign = Ledger::StateAfter(20);
  // The "v12:" prefix is the right one for this key, so the text after it must be compared too for
  // the value to be caught.
  foreign["s1"] = std::string("v12:not what frame 12 wrote");
  foreign["Usuario"] = std::string("Ana");
  verdict = Ledger::Check(foreign, 20);
  // The altered `s1` is the one lost value. The extra key replaces nothing acknowledged, so it
  // affects `wholeFrame` alone.
  EXPECT_EQ(verdict.lostValues, 1);
  EXPECT_FALSE(verdict.wholeFrame);
  EXPECT_THAT(verdict.problems,
              ElementsAre("s1: holds \"v12:not what frame 12 wr...\", which no frame wrote",
                          "the store is not the state after frame 20 (Usuario should be absent, "
                          "s1 is \"v12:not what frame 12 wr...\" instead of \"v12:ñandú·ñandú·ñ..."
                          "\")"));
}

TEST(CrashTest, KillsTheWriterAndFindsEveryAcknowledgedFrame) {
  TempDir dir;
  auto result = RunProgram(ENTRENA_CRASHTEST, {"--kills", "3", "--data", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_THAT(result.out,
              MatchesRegex("kills 3, acknowledged [1-9][0-9]*, lost 0, unopenable 0\n"));
  EXPECT_EQ(result.err, "");
  // The store it leaves is the state after some frame, and a second run carries on from it.
  engine::Log log;
  // Declared outside the block, which closes the store before the second run starts on the same
  // folder.
  int frame = 0;
  {
    auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
    frame = Ledger::FrameOf(prefs->All());
    EXPECT_GT(frame, 0);
    EXPECT_EQ(prefs->All(), Ledger::StateAfter(frame));
  }
  result = RunProgram(ENTRENA_CRASHTEST, {"--kills", "1", "--data", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  auto prefs = engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory);
  // Equality is allowed, as the kill may come before a new frame is committed; a lower number
  // would mean the second run lost or restarted the store.
  EXPECT_GE(Ledger::FrameOf(prefs->All()), frame);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(CrashTest, RefusesAFolderHoldingSomeoneElsesStore) {
  TempDir dir;
  {
    engine::Log log;
    // The temporary store closes at the end of this statement, so the value is on disk before the
    // program looks at the folder.
    engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory)->SetString("Usuario", "Ana");
  }
  auto result = RunProgram(ENTRENA_CRASHTEST, {"--kills", "3", "--data", dir.Path().string()});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "entrena-crashtest: \"" + dir.Path().string() +
                            "\" holds a store this test did not write; give it an empty folder\n");
  engine::Log log;
  // Besides refusing, the program must have left the store's contents as they were.
  EXPECT_EQ(engine::SqlitePrefs::Open(dir.Path(), log, app::kWorkoutHistory)->All(),
            (Prefs::Map{{"Usuario", "Ana"}}));
}

TEST(CrashTest, WrongArgumentsPrintTheUsage) {
  // No arguments, each option without the other, a negative count, and a complete command line
  // with an unknown option after it.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{},
                                             {"--kills", "3"},
                                             {"--data", "/tmp/x"},
                                             {"--kills", "-1", "--data", "/tmp/x"},
                                             {"--kills", "3", "--data", "/tmp/x", "--extra"}}) {
    auto result = RunProgram(ENTRENA_CRASHTEST, args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, testing::StartsWith("usage: entrena-crashtest --kills N --data DIR"));
  }
}

}  // namespace
