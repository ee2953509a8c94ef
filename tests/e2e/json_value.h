// A small JSON reader for what the compositor's control tool prints (sway's
// layout tree): objects, arrays, strings, numbers, true, false, null.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvi::e2e {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member `name` of an object; null when there is none.
  const JsonValue& operator[](const std::string& name) const;
  int as_int() const { return static_cast<int>(number); }
};

// The value `text` holds; nothing when it is not well-formed JSON.
std::optional<JsonValue> parse_json(const std::string& text);

}  // namespace tolvi::e2e
