/*
 * Runs the source content folder through the engine in three ways: a check of the whole folder, a
 * default start played for two seconds, and a session of its own for each scene. Errors() turns a
 * session's log into the verdict by picking out the error lines. Every session writes to a
 * temporary data folder made for it, so preferences saved by one run cannot reach the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "app/components.hpp"
#include "engine/content/scene_file.hpp"
#include "hosts/cli/session.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;

const fs::path kContent = ENTRENA_SOURCE_CONTENT;

std::vector<std::string> Errors(engine::Runtime& rt) {
  std::vector<std::string> errors;
  for (const auto& line : rt.GetLog().Lines()) {
    // rfind() limited to position 0 matches only at the start of the line, so "error: " further
    // along does not count.
    if (line.rfind("error: ", 0) == 0) errors.push_back(line);
  }
  return errors;
}

TEST(ShippedContent, EverySceneAndTemplateChecksClean) {
  engine::Registry registry;
  app::RegisterAppComponents(registry);
  engine::Content content(kContent, registry);
  EXPECT_THAT(content.CheckAll(), IsEmpty());
  EXPECT_EQ(content.StartScene(), "Login");
}

TEST(ShippedContent, TwoSecondsFromStartLogNoError) {
  test_support::TempDir data("entrena-shipped");
  std::ostringstream out;
  // data is declared before session and so destroyed after it, which keeps the folder in place
  // while the session shuts down.
  cli::Session session({kContent, (kContent / "shipped").string(), data.Path()}, out);
  ASSERT_EQ(session.Execute({"wait", "2"}).kind, cli::Outcome::Kind::Ok);
  EXPECT_THAT(Errors(session.GetRuntime()), IsEmpty());
}

TEST(ShippedContent, EverySceneStartsWithoutAnError) {
  engine::Registry registry;
  app::RegisterAppComponents(registry);
  for (const auto& scene : engine::Content(kContent, registry).SceneNames()) {
    test_support::TempDir data("entrena-shipped");
    std::ostringstream out;
    cli::Session session({kContent, (kContent / "shipped").string(), data.Path()}, out);
    // Scenes read the exercise chosen before them.
    session.Execute(
        {"pref", "string", "Ejercicio",
         scene.find("Rutina") != std::string::npos || scene.find("AR") != std::string::npos ? "abs"
                                                                                            : ""});
    // A scene that will not start ends the whole loop, while logged errors let the remaining
    // scenes run.
    ASSERT_EQ(session.Execute({"start", scene}).kind, cli::Outcome::Kind::Ok) << scene;
    session.Execute({"frames", "5"});
    EXPECT_THAT(Errors(session.GetRuntime()), IsEmpty()) << scene;
  }
}

}  // namespace
