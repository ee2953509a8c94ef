/*
 * Decides from the arguments and one environment value whether a screen-saver host started the
 * program, and runs that start. hosted_call collects the root switch and the last window id given,
 * then ranks them: an explicit id first, then the environment value, then the plain root. An id
 * that cannot be read still yields a target, with window 0, so the start stays a hosted one.
 * Main_Hosted then prepares the settings and play order and hands over to the host.
 */
#include "startup/hosted_call.h"

#include <charconv>
#include <string_view>

#include "startup/main_procedure.h"
#include "startup/settings_file.h"

namespace tolvi {

namespace {

constexpr std::string_view kRoot[] = {"--root", "-root"};
constexpr std::string_view kWindowId[] = {"--window-id", "-window-id"};

template <std::size_t N>
bool is_one_of(std::string_view arg, const std::string_view (&names)[N]) {
  for (const std::string_view name : names)
    if (arg == name) return true;
  return false;
}

// The value of `--window-id=N`; none when `arg` is not of that form.
std::optional<std::string> joined_window_id(std::string_view arg) {
  for (const std::string_view name : kWindowId) {
    // "--window-id=" with nothing after the sign matches too and gives an empty value, which ends
    // as window 0.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
      return std::string(arg.substr(name.size() + 1));
  }
  return std::nullopt;
}

bool is_described_switch(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  const char letter = mode_letter(text);
  return letter == 'P' || letter == 'C' || letter == 'S';
}

}  // namespace

std::optional<uint32_t> parse_window_id(const std::string& text) {
  std::string_view digits(text);
  int base = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    // from_chars does not accept a 0x prefix itself, even in base 16, so it is cut off first:
    // "0x1A" reads as 26.
    digits.remove_prefix(2);
    base = 16;
  }
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // A value beyond 32 bits sets the error, and a leftover character leaves end short of the text,
  // so "12z" is rejected rather than read as 12.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<HostedTarget> hosted_call(const std::vector<std::string>& args,
                                        const char* environment_window) {
  bool root = false;
  std::optional<std::string> window_id;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (is_one_of(args[i], kRoot)) root = true;
    if (auto joined = joined_window_id(args[i])) window_id = joined;
    // The following argument is consumed as the value whatever it looks like, so it is not
    // examined as a switch. As the last argument, the switch gets an empty value.
    if (is_one_of(args[i], kWindowId)) window_id = i + 1 < args.size() ? args[++i] : std::string();
  }
  if (window_id) return HostedTarget{true, parse_window_id(*window_id).value_or(0)};
  const bool from_environment = environment_window != nullptr && *environment_window != '\0';
  if (!root && !(from_environment && !is_described_switch(args))) return std::nullopt;
  if (!from_environment) return HostedTarget{};
  return HostedTarget{true, parse_window_id(environment_window).value_or(0)};
}

int Main_Hosted(const HostedTarget& target, Settings& settings, HostedStartHost& host,
                const Services& services, Random& random) {
  Load_Settings(settings, ini_file(services), services.files);
  // The order is sized from File_Count, so this has to follow the loading of the settings.
  prepare_play_order(settings, random);
  return host.start_hosted_saver(settings, random, target, services);
}

}  // namespace tolvi
