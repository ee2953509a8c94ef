// The command line: any arguments. The entry procedure starts at most one mode, with the
// handle and letter the text gives, and never crashes.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "platform/services.h"
#include "startup/main_procedure.h"

namespace {

// No files at all: nothing to list, no settings file, no pictures.
class Nothing : public tolvi::FileSystem,
                public tolvi::SettingsStorage,
                public tolvi::SettingsLocation,
                public tolvi::TextEncoding,
                public tolvi::PictureLoader {
 public:
  bool list(const std::string&, std::vector<std::string>& names) override {
    // Emptied as well as refused, so a vector the caller reuses cannot carry names over from an
    // earlier listing.
    names.clear();
    return false;
  }
  std::optional<int> attributes(const std::string&) override { return std::nullopt; }
  tolvi::PathConvention path_convention() const override { return {'/', false}; }
  std::optional<std::string> read_file(const std::string&) override { return std::nullopt; }
  tolvi::FileWriteResult replace_file(const std::string&, std::string_view) override {
    return {false, "Read-only file system"};
  }
  std::string settings_path() override { return "/nonexistent/Tolvi.ini"; }
  std::optional<std::string> cp932_to_utf8(std::string_view) override { return std::nullopt; }
  std::optional<std::string> utf8_to_cp932(std::string_view) override { return std::nullopt; }
  bool load(const std::string&, tolvi::Surface&) override { return false; }
};

class FixedClock : public tolvi::Clock {
 public:
  double seconds_since_midnight() override { return 1234.5; }
};

// Counts the modes started; none of them runs a window.
class CountingHost : public tolvi::StartupHost {
 public:
  bool window_exists(std::string_view) override { return false; }
  // Every start method returns the running total, so a first start gives 1 and a second, of
  // whichever mode, gives 2.
  int start_preview(uint32_t) override { return ++starts; }
  int start_dialog(tolvi::Settings&, const tolvi::Services&) override { return ++starts; }
  int32_t hide_cursor() override { return -1; }
  int start_saver(tolvi::Settings&, tolvi::Random&, bool, const tolvi::Services&) override {
    return ++starts;
  }
  int starts = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // At most 16 parts, the last keeping any further NULs. Empty input still yields one empty part,
  // so the program name is always followed by at least one argument.
  const auto parts = tolvi::fuzz::split(data, size, 16);
  std::vector<std::string> args{"tolvi"};
  for (const auto part : parts) args.emplace_back(part);
  std::vector<const char*> argv;
  // The pointers are taken only once args is complete: growing the vector could move its strings
  // and leave earlier pointers dangling. The copies in args also supply the terminating NUL that
  // the parts lack.
  for (const auto& arg : args) argv.push_back(arg.c_str());
  const std::string text = tolvi::argument_text(static_cast<int>(argv.size()), argv.data());
  // This call and the next drop their results: they run both parsers on every text, whatever path
  // Main takes, and only a crash counts.
  tolvi::mode_letter(text);
  tolvi::preview_handle(text);
  tolvi::Settings settings;
  CountingHost host;
  Nothing nothing;
  FixedClock clock;
  const tolvi::Services services{nothing, nothing, nothing, nothing, nothing, clock};
  // With a clock that stands still, the time adds no variation between runs, which helps a failing
  // input fail again when replayed.
  tolvi::Random random(clock);
  tolvi::Main(text, settings, host, services, random);
  // No start at all is accepted, since many texts name no mode; the host is new for each input, so
  // the count covers this one call of Main.
  if (host.starts > 1) tolvi::fuzz::fail();
  return 0;
}
