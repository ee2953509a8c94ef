/*
 * Turns the argument text into a mode and starts it. Main first gives way to a running instance,
 * then reads the mode letter and passes control to the StartupHost, whose exit status it returns.
 * Preview leaves before the settings are loaded; the dialog needs the settings but no play order;
 * the saver needs both. The text helpers count UTF-8 characters rather than bytes, and the number
 * reader tolerates blanks between digits.
 */
#include "startup/main_procedure.h"

#include <charconv>
#include <cmath>

#include "startup/play_order.h"
#include "startup/settings_file.h"
#include "startup/text_encoding.h"

namespace tolvi {

namespace {

constexpr char kPreview = 'P';
constexpr char kDialog = 'C';
constexpr char kSaver = 'S';
constexpr std::size_t kHandleStart = 3;  // the handle is read from the fourth character on
constexpr double kMaxHandle = 4294967295.0;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Byte offset of the character numbered `index` (from 0); text.size() when short.
std::size_t char_offset(const std::string& text, std::size_t index) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < index && offset < text.size(); ++i)
    offset += utf8_char_length(text, offset);
  // The clamp keeps the offset valid for substr, which throws when the start lies past the end.
  return std::min(offset, text.size());
}

// The number at the start of `text`, blanks anywhere skipped: digits, an
// optional point and fraction, an optional exponent. 0 when there is none.
double leading_number(std::string_view text) {
  std::string kept;
  std::size_t i = 0;
  // Moves i past blanks before peeking, so the text[i++] that follows a test takes the very
  // character tested. At the end it returns a NUL, which matches none of the tests.
  const auto next = [&]() {
    while (i < text.size() && is_blank(text[i])) ++i;
    return i < text.size() ? text[i] : '\0';
  };
  if (next() == '-' || next() == '+') kept += text[i++];
  while (is_digit(next())) kept += text[i++];
  if (next() == '.') {
    kept += text[i++];
    while (is_digit(next())) kept += text[i++];
  }
  const std::size_t mantissa = kept.size();
  if (next() == 'e' || next() == 'E') {
    std::string exponent(1, 'e');
    ++i;
    if (next() == '-' || next() == '+') exponent += text[i++];
    while (is_digit(next())) exponent += text[i++];
    // An exponent without digits is dropped: "12e" keeps just "12", since the exponent text still
    // ends in its 'e' or a sign.
    if (is_digit(exponent.back())) kept += exponent;
  }
  if (mantissa == 0) return 0;  // a lone sign or point reads as 0 below
  std::string_view number(kept);
  // from_chars accepts a leading minus but not a plus.
  if (number.front() == '+') number.remove_prefix(1);
  // On failure or overflow from_chars leaves this untouched, so "1e999" gives 0.
  double value = 0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

}  // namespace

std::string argument_text(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

char mode_letter(const std::string& text) {
  const std::size_t second = char_offset(text, 1);
  if (second >= text.size()) return 0;
  if (utf8_char_length(text, second) != 1) return '?';
  const char c = text[second];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

uint32_t preview_handle(const std::string& text) {
  // In "/p 1234" the characters 0 to 2 are the switch and the blank, so reading starts at the 1.
  const double value = std::nearbyint(leading_number(text.substr(char_offset(text, kHandleStart))));
  // Written as a negated test so that a NaN would be refused as well.
  if (!(std::fabs(value) <= kMaxHandle)) return 0;
  // The step through int64_t keeps negative numbers defined: -1 wraps to 4294967295, whereas
  // converting a negative double straight to unsigned is undefined.
  return static_cast<uint32_t>(static_cast<int64_t>(value));
}

void prepare_play_order(Settings& settings, Random& random) {
  if (settings.File_Count == 0) return;
  // One extra element because the order is 1-based, like File_List.
  settings.Play_Order.assign(static_cast<std::size_t>(settings.File_Count) + 1, 0);
  Make_Order(settings, random);
}

int Main(const std::string& text, Settings& settings, StartupHost& host, const Services& services,
         Random& random) {
  // Both look-ups are made, whatever the first one finds.
  const bool saver_open = host.window_exists(kSaverCaption);
  const bool dialog_open = host.window_exists(kDialogCaption);
  if (saver_open || dialog_open) return 0;

  const char letter = mode_letter(text);
  if (letter == kPreview) return host.start_preview(preview_handle(text));

  Load_Settings(settings, ini_file(services), services.files);
  if (letter == kDialog) return host.start_dialog(settings, services);
  // An empty text also starts the saver, but with the cursor left alone, because its letter is 0
  // and not 'S'. Another letter, as in "/x", ends with status 0.
  if (!text.empty() && letter != kSaver) return 0;

  prepare_play_order(settings, random);
  const bool hide = letter == kSaver;
  if (hide) settings.Cursor_Count = host.hide_cursor();
  return host.start_saver(settings, random, hide, services);
}

}  // namespace tolvi
