/*
 * Checks that JSON text past a depth or size limit is refused with the matching fault, and that a
 * value is described as short compact text.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/json_file.hpp"

namespace {

using engine::JsonFault;

TEST(JsonReader, RefusesTextPastItsLimitsAndSaysWhich) {
  engine::JsonLimits limits;
  // An object counts as a level: {"a": [[1]]} has three and passes, and one more array makes four.
  limits.depth = 3;
  limits.bytes = 100;
  struct Case {
    std::string text;
    JsonFault fault;
    std::string error;
  };
  // The third text is also cut off, yet the depth is reported because that limit is met first.
  const Case cases[] = {
      {R"({"a": [[1]]})", JsonFault::kNone, ""},
      {R"({"a": [[[1]]]})", JsonFault::kTooDeep, "nested deeper than 3 levels"},
      {R"({"a": [[[1)", JsonFault::kTooDeep, "nested deeper than 3 levels"},
      {std::string(100000, '['), JsonFault::kTooLarge, "larger than 100 bytes"},
      {R"({"a": )", JsonFault::kMalformed, ""},
  };
  for (const Case& c : cases) {
    const engine::ParsedJson parsed = engine::ParseJson(c.text, limits);
    EXPECT_EQ(parsed.fault, c.fault) << c.text.substr(0, 40);
    EXPECT_EQ(parsed.value.is_discarded(), c.fault != JsonFault::kNone);
    // The rest of the message is the parser's own wording, so the prefix is compared.
    if (c.fault == JsonFault::kMalformed) {
      EXPECT_EQ(parsed.error.rfind("malformed JSON: ", 0), 0u) << parsed.error;
    } else {
      EXPECT_EQ(parsed.error, c.error) << c.text.substr(0, 40);
    }
  }
}

TEST(JsonReader, DescribesAValueAsCompactJsonCutShortWithoutRecursion) {
  EXPECT_EQ(engine::Describe(engine::json::parse(R"({"a": [1, 2], "b": "x", "c": {}})")),
            R"({"a":[1,2],"b":"x","c":{}})");
  EXPECT_EQ(engine::Describe(engine::json(std::string(1000, 'z'))),
            "\"" + std::string(36, 'z') + "...");
  // The dots count towards the limit: five characters and three dots make 8.
  EXPECT_EQ(engine::Describe(engine::json::parse("[[1,2],[3]]"), 8), "[[1,2...");
  // Far deeper than a recursive writer survives.
  engine::json deep = engine::json::array();
  engine::json* at = &deep;
  for (int i = 0; i < 200000; ++i) {
    at->push_back(engine::json::array());
    at = &at->back();
  }
  // The default limit is 40, so 37 brackets and three dots.
  EXPECT_EQ(engine::Describe(deep), std::string(37, '[') + "...");
}

}  // namespace
