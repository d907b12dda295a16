/*
 * Checks the text rules that scripts and the command line rest on: splitting a line into words,
 * reading and printing numbers, turning seconds into frames, and sorting program arguments into
 * options. Nearly everything is a table of inputs with expected results, and no app is started.
 * Bad input comes back as a value: an error string from the tokenizer and the option parser, an
 * empty optional from the number readers.
 */
#include "hosts/common/script_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosts/cli/options.hpp"

namespace {

using testing::ElementsAreArray;

struct TokenCase {
  const char* line;
  std::vector<std::string> words;
  const char* error;
};

TEST(ScriptTokens, SplitQuoteEscapeAndCommentAsWritten) {
  const TokenCase cases[] = {
      {"press Canvas/Menu/Start", {"press", "Canvas/Menu/Start"}, ""},
      {"  frames\t3  ", {"frames", "3"}, ""},
      {"type Canvas/Name \"Ana Luz\"", {"type", "Canvas/Name", "Ana Luz"}, ""},
      {"pref string Usuario \"\"", {"pref", "string", "Usuario", ""}, ""},
      {R"(expect log "dijo \"hola\" y \\ fin")", {"expect", "log", R"(dijo "hola" y \ fin)"}, ""},
      {R"(expect text T "a\nb")", {"expect", "text", "T", "a\nb"}, ""},
      {R"(expect text T "C:\x")", {"expect", "text", "T", R"(C:\x)"}, ""},
      {"wait 5 # five seconds", {"wait", "5"}, ""},
      {"# a whole comment", {}, ""},
      {"expect text T \"# not a comment\"", {"expect", "text", "T", "# not a comment"}, ""},
      {"press Canvas/Item#2", {"press", "Canvas/Item#2"}, ""},
      {"call A B \"x\"y", {"call", "A", "B", "xy"}, ""},
      {"show\r", {"show"}, ""},
      {"", {}, ""},
      {"type T \"open", {}, "a quote is not closed"},
  };
  for (const auto& c : cases) {
    const host::Tokens t = host::Tokenize(c.line);
    // Words are compared for failing lines as well: an open quote must give no words at all, not
    // the ones read before it.
    EXPECT_THAT(t.words, ElementsAreArray(c.words)) << c.line;
    EXPECT_EQ(t.error, c.error) << c.line;
  }
}

TEST(ScriptTokens, QuoteReadsBackAsTheSameWord) {
  for (const std::string word : {"plain", "two words", "", "say \"hi\"", "back\\slash", "a\nb"}) {
    // Quote must undo what Tokenize does. The leading x fixes the expected count at two, so an
    // empty word that got lost would show up as a count of one.
    const host::Tokens t = host::Tokenize("x " + host::Quote(word));
    ASSERT_EQ(t.words.size(), 2u) << word;
    EXPECT_EQ(t.words[1], word);
  }
}

// A reader takes the whole string or nothing: leading spaces, a plus sign, trailing letters and
// values out of range are refused. The words nan and inf are refused too, although common
// floating-point parsers accept them.
TEST(ScriptNumbers, OnlyWholeWrittenNumbersAreRead) {
  EXPECT_EQ(host::ParseInt("12"), 12);
  EXPECT_EQ(host::ParseInt("-3"), -3);
  for (const char* bad : {"", "1.5", "12a", "+4", "99999999999", " 1"}) {
    EXPECT_EQ(host::ParseInt(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(host::ParseNumber("0.5"), 0.5);
  EXPECT_EQ(host::ParseNumber("-2"), -2.0);
  EXPECT_EQ(host::ParseNumber("1e3"), 1000.0);
  for (const char* bad : {"", "abc", "1,5", "nan", "inf", "1e999", "0.5s"}) {
    EXPECT_EQ(host::ParseNumber(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(host::ParseBool("true"), true);
  EXPECT_EQ(host::ParseBool("false"), false);
  EXPECT_EQ(host::ParseBool("True"), std::nullopt);
}

// Part of a frame counts as a whole one: 0.51 s at 1/60 is 30.6 frames, so 31. Yet 2.1 / 0.3 can
// come out a hair above 7 in binary, and a plain round-up would make it 8. The allowance must stay
// tiny, because 1e-9 s at 1/60 is only 0.00000006 of a frame and still has to give 1.
TEST(ScriptWait, FrameCountsRoundUpButNotForRoundingError) {
  struct Case {
    double seconds, dt;
    long frames;
  };
  const Case cases[] = {
      {5.0, 1.0 / 60, 300},   {0.5, 1.0 / 60, 30},     {0.51, 1.0 / 60, 31}, {1.0, 0.3, 4},
      {0.9, 0.3, 3},          {0.1, 0.1, 1},           {0.0, 1.0 / 60, 0},   {1e-9, 1.0 / 60, 1},
      {300, 1.0 / 60, 18000}, {1.0 / 60, 1.0 / 60, 1}, {2.1, 0.3, 7},        {0.07, 0.01, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::WaitFrames(c.seconds, c.dt), c.frames) << c.seconds << " / " << c.dt;
  }
}

TEST(ScriptNumbers, MessagesShowNumbersAtFloatPrecision) {
  EXPECT_EQ(host::FormatNumber(0.5), "0.5");
  EXPECT_EQ(host::FormatNumber(300), "300");
  // Widened to double, the float nearest 0.1 is about 0.10000000149; printing at float precision
  // hides that tail.
  EXPECT_EQ(host::FormatNumber(static_cast<float>(0.1)), "0.1");
  // The differences are 0.00009 and 0.0002, one on each side of the 0.0001 tolerance.
  EXPECT_TRUE(host::NearlyEqual(0.5, 0.50009, 1e-4));
  EXPECT_FALSE(host::NearlyEqual(0.5, 0.5002, 1e-4));
}

struct OptionCase {
  std::vector<std::string> args;
  const char* command;
  const char* script;
  const char* content;
  const char* data;
  const char* shipped;
  bool fresh;
  const char* error;
};

// Values may follow an option as the next word or after "=". With no command the program serves,
// while --help and --version act as commands of their own. Some options exclude each other or
// belong to one command, and the parser checks this too.
TEST(ProgramOptions, OptionsGoBeforeOrAfterTheCommand) {
  const OptionCase cases[] = {
      {{}, "serve", "", "", "", "", false, ""},
      {{"serve", "--port", "0", "--open", "--speed=60"}, "serve", "", "", "", "", false, ""},
      {{"play", "--port", "1"},
       "play",
       "",
       "",
       "",
       "",
       false,
       "--port, --open and --speed are options of serve"},
      {{"serve", "--port", "70000"},
       "serve",
       "",
       "",
       "",
       "",
       false,
       "--port needs a port number from 0 to 65535"},
      {{"play"}, "play", "", "", "", "", false, ""},
      {{"run", "a.script"}, "run", "a.script", "", "", "", false, ""},
      {{"--fresh", "--content", "c", "run", "-"}, "run", "-", "c", "", "", true, ""},
      {{"run", "s", "--data=d", "--shipped", "http://x/"},
       "run",
       "s",
       "",
       "d",
       "http://x/",
       false,
       ""},
      {{"check", "--content=c"}, "check", "", "c", "", "", false, ""},
      {{"--help"}, "help", "", "", "", "", false, ""},
      {{"run"}, "run", "", "", "", "", false, "run needs a script file (or - for standard input)"},
      {{"jump"}, "serve", "", "", "", "", false, "unknown command \"jump\""},
      {{"--colour"}, "serve", "", "", "", "", false, "unknown option --colour"},
      {{"check", "--data"}, "check", "", "", "", "", false, "--data needs a value"},
      {{"check", "extra"}, "check", "", "", "", "", false, "unexpected argument \"extra\""},
      {{"--version"}, "version", "", "", "", "", false, ""},
      {{"play", "--verbose"}, "play", "", "", "", "", false, ""},
      {{"--fresh", "--data", "d", "play"},
       "play",
       "",
       "",
       "d",
       "",
       true,
       "--fresh and --data cannot be used together"},
  };
  for (const auto& c : cases) {
    const cli::ParsedOptions p = cli::ParseOptions(c.args);
    const std::string line = testing::PrintToString(c.args);
    EXPECT_EQ(p.error, c.error) << line;
    // For a rejected line only the message counts; the other columns of such a row are not
    // compared.
    if (!p.error.empty()) continue;
    EXPECT_EQ(p.options.command, c.command) << line;
    EXPECT_EQ(p.options.script, c.script) << line;
    EXPECT_EQ(p.options.content, c.content) << line;
    EXPECT_EQ(p.options.data, c.data) << line;
    EXPECT_EQ(p.options.shipped, c.shipped) << line;
    EXPECT_EQ(p.options.fresh, c.fresh) << line;
  }
}

}  // namespace
