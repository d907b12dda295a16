/*
 * Walks a JSON value and its schema side by side and collects a line of text for each mismatch, so
 * a test sees several faults at once. Errors starts the walk at the schema's root, and Check calls
 * itself for references, array items and, through CheckObject, object members. The path grows with
 * each step into the value, and the recursion shares one error list. The options of anyOf are
 * tried on separate checkers, whose errors are copied over just when no option fits.
 */
#pragma once

// Checks a JSON value against a JSON Schema, for the tests of what the program sends. Only the
// keywords the repository's schemas use are known (type, properties, required,
// additionalProperties, items, minItems, maxItems, enum, minimum, maximum, anyOf, local $ref);
// a schema with any other keyword is reported as an error rather than half-checked.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace test {

class SchemaCheck {
 public:
  explicit SchemaCheck(nlohmann::json schema) : root_(std::move(schema)) {}

  // Every way `value` breaks the schema, each "AT: what" with AT a JSON pointer; none when
  // it fits.
  std::vector<std::string> Errors(const nlohmann::json& value) {
    errors_.clear();
    // The empty path is the JSON pointer of the whole value, so a fault at the top reads ":
    // expected ...", and one in the first item of "sets" starts with "/sets/0".
    Check(root_, value, "");
    return errors_;
  }

 private:
  using json = nlohmann::json;

  static bool IsType(const json& v, const std::string& type) {
    if (type == "object") return v.is_object();
    if (type == "array") return v.is_array();
    if (type == "string") return v.is_string();
    if (type == "boolean") return v.is_boolean();
    if (type == "null") return v.is_null();
    if (type == "number") return v.is_number();
    if (type == "integer") {
      // A float without a fraction counts as an integer: 3.0 passes, 3.5 does not.
      return v.is_number_integer() ||
             (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>());
    }
    return false;
  }

  const json* Resolve(const std::string& ref, const std::string& at) {
    const std::string prefix = "#/$defs/";
    // The contains tests come first because operator[] on the non-const root_ would insert a null
    // for a missing name. "#/$defs/set" looks up "set".
    if (ref.rfind(prefix, 0) == 0 && root_.contains("$defs") &&
        root_["$defs"].contains(ref.substr(prefix.size()))) {
      return &root_["$defs"][ref.substr(prefix.size())];
    }
    errors_.push_back(at + ": the schema's $ref \"" + ref + "\" leads nowhere");
    return nullptr;
  }

  void Check(const json& schema, const json& v, const std::string& at) {
    static const std::set<std::string> known = {"$schema",     "$id",      "title",
                                                "description", "$defs",    "type",
                                                "properties",  "required", "additionalProperties",
                                                "items",       "minItems", "maxItems",
                                                "enum",        "minimum",  "maximum",
                                                "anyOf",       "$ref"};
    for (const auto& [key, _] : schema.items()) {
      if (!known.count(key)) errors_.push_back(at + ": the schema uses \"" + key + "\"");
    }
    if (schema.contains("$ref")) {
      // The target is checked at the same path, and keywords beside the $ref still apply
      // afterwards.
      if (const json* target = Resolve(schema["$ref"], at)) Check(*target, v, at);
    }
    if (schema.contains("anyOf")) {
      // When none fits, the option of the value's own type says what is wrong inside it.
      std::vector<std::string> closest;
      bool fits = false;
      for (const auto& option : schema["anyOf"]) {
        // A checker of its own keeps a failed option's errors out of errors_; it gets the whole
        // root so that a $ref inside the option still resolves.
        SchemaCheck one(root_);
        one.Check(option, v, at);
        if (one.errors_.empty()) {
          fits = true;
          break;
        }
        // An option that failed on type starts with "expected" at this very path and is passed
        // over. For 5 against null or an integer of at most 3, "5 is above 3" is kept.
        if (one.errors_.front().rfind(at + ": expected ", 0) != 0) closest = one.errors_;
      }
      if (!fits) {
        errors_.push_back(at + ": fits none of anyOf, got " + v.dump().substr(0, 80));
        errors_.insert(errors_.end(), closest.begin(), closest.end());
      }
    }
    if (schema.contains("type")) {
      const json& type = schema["type"];
      bool fits = false;
      // A lone type name is wrapped in an array so that one loop serves both forms.
      for (const auto& t : type.is_array() ? type : json::array({type})) fits |= IsType(v, t);
      if (!fits) {
        errors_.push_back(at + ": expected " + type.dump() + ", got " + v.dump().substr(0, 80));
        // With the wrong type, the checks below would only add noise.
        return;
      }
    }
    if (schema.contains("enum") &&
        std::find(schema["enum"].begin(), schema["enum"].end(), v) == schema["enum"].end()) {
      errors_.push_back(at + ": expected one of " + schema["enum"].dump() + ", got " + v.dump());
    }
    // Limits are inclusive, and values that are not numbers skip them.
    if (v.is_number()) {
      if (schema.contains("minimum") && v.get<double>() < schema["minimum"].get<double>())
        errors_.push_back(at + ": " + v.dump() + " is below " + schema["minimum"].dump());
      if (schema.contains("maximum") && v.get<double>() > schema["maximum"].get<double>())
        errors_.push_back(at + ": " + v.dump() + " is above " + schema["maximum"].dump());
    }
    if (v.is_object()) CheckObject(schema, v, at);
    if (v.is_array()) {
      if (schema.contains("minItems") && v.size() < schema["minItems"].get<std::size_t>())
        errors_.push_back(at + ": " + std::to_string(v.size()) + " items, fewer than " +
                          schema["minItems"].dump());
      if (schema.contains("maxItems") && v.size() > schema["maxItems"].get<std::size_t>())
        errors_.push_back(at + ": " + std::to_string(v.size()) + " items, more than " +
                          schema["maxItems"].dump());
      if (schema.contains("items")) {
        for (std::size_t i = 0; i < v.size(); ++i) {
          Check(schema["items"], v[i], at + "/" + std::to_string(i));
        }
      }
    }
  }

  void CheckObject(const json& schema, const json& v, const std::string& at) {
    const json properties = schema.value("properties", json::object());
    for (const auto& name : schema.value("required", json::array())) {
      if (!v.contains(name))
        errors_.push_back(at + ": missing \"" + name.get<std::string>() + "\"");
    }
    for (const auto& [key, value] : v.items()) {
      if (properties.contains(key)) {
        Check(properties[key], value, at + "/" + key);
      } else if (schema.contains("additionalProperties")) {
        // Without this keyword unlisted members are accepted, as with true; false rejects them,
        // and a schema is applied to each one's value.
        const json& extra = schema["additionalProperties"];
        if (extra.is_boolean()) {
          if (!extra.get<bool>()) errors_.push_back(at + ": \"" + key + "\" is not in the schema");
        } else {
          Check(extra, value, at + "/" + key);
        }
      }
    }
  }

  json root_;
  std::vector<std::string> errors_;
};

}  // namespace test
