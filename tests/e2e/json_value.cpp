/*
 * Parses JSON by recursive descent: one cursor moves forward over the text, and each reading
 * method starts where the last one stopped. The next character decides which method takes over,
 * and arrays and objects come back to value() for what they hold. A failure at a nested level
 * passes up as false, and parse_json then returns nothing rather than a half-filled value.
 */
#include "json_value.h"

#include <cctype>
#include <cstdlib>

namespace tolvi::e2e {

namespace {

class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool value(JsonValue& out) {
    skip_blanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return object(out);
    if (c == '[') return array(out);
    if (c == '"') {
      out.kind = JsonValue::Kind::kString;
      return string(out.text);
    }
    if (word("true") || word("false")) {
      out.kind = JsonValue::Kind::kBool;
      // One of the two words matched, so the first letter tells which.
      out.boolean = c == 't';
      return true;
    }
    // Nothing to store: a new JsonValue is already kNull.
    if (word("null")) return true;
    return number(out);
  }

  bool at_end() {
    skip_blanks();
    return at_ == text_.size();
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool take(char c) {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool word(const char* w) {
    const std::string s(w);
    // Near the end of the text compare() sees a shorter piece, so a cut-off "tru" is a mismatch.
    if (text_.compare(at_, s.size(), s) != 0) return false;
    at_ += s.size();
    return true;
  }
  bool number(JsonValue& out) {
    const char* begin = text_.c_str() + at_;
    char* end = nullptr;
    out.number = std::strtod(begin, &end);
    if (end == begin) return false;
    out.kind = JsonValue::Kind::kNumber;
    at_ += static_cast<std::size_t>(end - begin);
    return true;
  }
  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool string(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      c = text_[at_++];
      if (c == 'u') {
        if (at_ + 4 > text_.size()) return false;
        append_utf8(out, static_cast<unsigned>(std::stoul(text_.substr(at_, 4), nullptr, 16)));
        at_ += 4;
        continue;
      }
      out += c == 'n'   ? '\n'
             : c == 't' ? '\t'
             : c == 'r' ? '\r'
             : c == 'b' ? '\b'
             : c == 'f' ? '\f'
                        : c;
    }
    // False when the text ran out before the closing quote; otherwise this steps past the quote.
    return at_++ < text_.size();
  }
  bool array(JsonValue& out) {
    out.kind = JsonValue::Kind::kArray;
    ++at_;
    // The empty array is taken here because value() fails on a bracket; for the same reason "[1,]"
    // is refused.
    if (take(']')) return true;
    do {
      out.items.emplace_back();
      if (!value(out.items.back())) return false;
    } while (take(','));
    return take(']');
  }
  bool object(JsonValue& out) {
    out.kind = JsonValue::Kind::kObject;
    ++at_;
    if (take('}')) return true;
    do {
      skip_blanks();
      std::string name;
      if (at_ >= text_.size() || text_[at_] != '"' || !string(name) || !take(':')) return false;
      if (!value(out.members[name])) return false;
    } while (take(','));
    return take('}');
  }

  // Not a copy: the caller's string must outlive the Reader.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& name) const {
  // One shared null for missing names, so chained lookups end in null instead of failing.
  static const JsonValue kNone;
  const auto found = members.find(name);
  return found == members.end() ? kNone : found->second;
}

std::optional<JsonValue> parse_json(const std::string& text) {
  Reader reader(text);
  JsonValue value;
  // Only blanks may follow the value: "1 2" gives nothing.
  if (!reader.value(value) || !reader.at_end()) return std::nullopt;
  return value;
}

}  // namespace tolvi::e2e
