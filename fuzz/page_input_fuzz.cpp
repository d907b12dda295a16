// Fuzzes the reader of the page's inputs (the body of POST /input) against a screen with a
// button, a field and a web view: every body is understood or refused with a reason, and what
// is understood names what the screen has.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "hosts/web/input.hpp"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view body) {
  std::fprintf(stderr, "input %.*s: %s\n", static_cast<int>(body.size()), body.data(), what);
  std::abort();
}

const nlohmann::json& Screen() {
  static const nlohmann::json kModel = {
      {"scene", "Menu"},
      {"nodes",
       {{{"id", 3}, {"path", "Canvas/Ir"}, {"button", {{"label", "Ir"}}}},
        {{"id", 4}, {"path", "Canvas/Nombre"}, {"input", {{"text", ""}}}}}},
      {"web", {{"id", 9}, {"visible", true}}}};
  return kModel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  for (const nlohmann::json* model : {&Screen(), static_cast<const nlohmann::json*>(nullptr)}) {
    const web::ParsedInput parsed = web::ParseInput(body, model);
    if (!parsed.error.empty()) continue;
    if (auto* press = std::get_if<web::PressInput>(&parsed.input); press && press->id != 3) {
      Fail("a press of what is no button", body);
    }
    if (auto* type = std::get_if<web::TypeInput>(&parsed.input); type && type->id != 4) {
      Fail("typing into what is no field", body);
    }
    if (auto* event = std::get_if<web::WebEventInput>(&parsed.input); event && event->id != 9) {
      Fail("an event of what is no web view", body);
    }
    if (!model && (std::holds_alternative<web::PressInput>(parsed.input) ||
                   std::holds_alternative<web::TypeInput>(parsed.input))) {
      Fail("accepted with no screen", body);
    }
  }
  return 0;
}
