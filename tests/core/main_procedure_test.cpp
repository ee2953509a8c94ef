// The entry procedure through a scripted host: the instance test, the switch
// table, the preview handle and what is read before each mode starts.
#include "startup/main_procedure.h"

#include <gtest/gtest.h>

#include "startup/settings_keys.h"
#include "test_services.h"

namespace tolvi {
namespace {

// Differs from 0, the status when no mode starts, so a status passed through from the host can be
// told from none.
constexpr int kModeStatus = 7;    // what every scripted mode returns
constexpr int32_t kCounter = -3;  // what the scripted cursor hiding returns

// Stands in for the windows and modes Main would start. Every call appends one text to calls, so a
// test compares which calls were made, with what, and in what order, in one list.
class ScriptedHost final : public StartupHost {
 public:
  std::vector<std::string> open_captions;
  std::vector<std::string> calls;

  // Recorded whether or not a caption matches, so the test sees that the question was asked.
  bool window_exists(std::string_view caption) override {
    calls.push_back("exists " + std::string(caption));
    return std::find(open_captions.begin(), open_captions.end(), caption) != open_captions.end();
  }
  int start_preview(uint32_t host_window) override {
    calls.push_back("preview " + std::to_string(host_window));
    return kModeStatus;
  }
  int start_dialog(Settings&, const Services&) override {
    calls.push_back("dialog");
    return kModeStatus;
  }
  int32_t hide_cursor() override {
    calls.push_back("hide");
    return kCounter;
  }
  // The text carries the flag, so a saver started with the wrong cursor state fails the comparison
  // of calls.
  int start_saver(Settings&, Random&, bool cursor_hidden, const Services&) override {
    calls.push_back(cursor_hidden ? "saver hidden" : "saver visible");
    return kModeStatus;
  }
};

struct StartUp {
  std::vector<std::string> calls;
  int status = 0;
  Settings settings;
};

// With `pictures`, the settings name a folder "/pics" of that many plain pictures.
StartUp run_main(const std::string& text, std::vector<std::string> open = {}, int pictures = 0) {
  testing::TestServices test;
  // With no pictures the section stays empty, so no folder is named and no setting is given a
  // value. settings_read relies on Size_Mode being absent here.
  test.files.add(test.location.path, kAttrArchive,
                 pictures ? "[Section]\n画像のﾌｫﾙﾀﾞ=/pics\n" : "[Section]\n");
  for (int i = 1; i <= pictures; ++i) test.files.add("/pics/" + std::to_string(i) + ".gif");
  ScriptedHost host;
  host.open_captions = std::move(open);
  Random random(test.clock);
  StartUp run;
  run.status = Main(text, run.settings, host, test.services(), random);
  // The first two records are the instance test, checked just below, so callers see only what came
  // after it. Main has to ask for both captions even when the first one is open, because the copy
  // starts two records in.
  run.calls = std::vector<std::string>(host.calls.begin() + 2, host.calls.end());
  EXPECT_EQ(host.calls[0], "exists Tolvi_AA");
  EXPECT_EQ(host.calls[1], "exists Tolviの設定");
  return run;
}

// Tells whether Main got as far as reading the settings. The file from run_main leaves Size_Mode
// out, so reading gives it 2, while a Settings that was not read holds something else.
bool settings_read(const StartUp& run) {
  return run.settings.Size_Mode == 2;
}  // the default

TEST(Main, TheSwitchTable) {
  struct Case {
    const char* text;
    std::vector<std::string> calls;
    bool reads_settings;
    int status;
  };
  // The preview starts without reading the settings; every other text reads them, even one that
  // starts nothing and ends with 0. Only the switch for the saver hides the cursor, and does so
  // before the saver starts. An empty text also runs the saver, but a single blank does not.
  const Case cases[] = {
      {"/p 1234", {"preview 1234"}, false, kModeStatus},
      {"/P:1234", {"preview 1234"}, false, kModeStatus},
      {"-p 1234", {"preview 1234"}, false, kModeStatus},
      {"/p", {"preview 0"}, false, kModeStatus},
      {"/c", {"dialog"}, true, kModeStatus},
      {"/c:5678", {"dialog"}, true, kModeStatus},
      {"-C", {"dialog"}, true, kModeStatus},
      {"/s", {"hide", "saver hidden"}, true, kModeStatus},
      {"/S", {"hide", "saver hidden"}, true, kModeStatus},
      {"-s", {"hide", "saver hidden"}, true, kModeStatus},
      {"/s 99", {"hide", "saver hidden"}, true, kModeStatus},
      {"", {"saver visible"}, true, kModeStatus},
      {"/a", {}, true, 0},
      {"s", {}, true, 0},
      {"x", {}, true, 0},
      {" ", {}, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const StartUp run = run_main(c.text);
    EXPECT_EQ(run.calls, c.calls);
    EXPECT_EQ(settings_read(run), c.reads_settings);
    EXPECT_EQ(run.status, c.status);
  }
}

// The instance test comes before the switch is acted on: even a preview or an unknown switch ends
// with status 0, no mode started and no settings read.
TEST(Main, AnOpenSaverOrDialogEndsEveryStart) {
  for (const char* caption : {kSaverCaption, kDialogCaption}) {
    for (const char* text : {"/s", "", "/c", "/p 5", "/x"}) {
      SCOPED_TRACE(std::string(caption) + " " + text);
      const StartUp run = run_main(text, {caption});
      EXPECT_TRUE(run.calls.empty());
      EXPECT_EQ(run.status, 0);
      EXPECT_FALSE(settings_read(run));
    }
  }
}

TEST(Main, TheSaverGetsAPlayOrderOnlyWithPictures) {
  StartUp run = run_main("/s", {}, 3);
  EXPECT_EQ(run.settings.File_Count, 3);
  // Slot 0 is unused and pictures count from 1, so three pictures need four entries. Without
  // pictures only slot 0 remains, as the second run shows.
  EXPECT_EQ(run.settings.Play_Order, (std::vector<int16_t>{0, 1, 2, 3}));
  EXPECT_EQ(run.settings.Cursor_Count, kCounter);

  run = run_main("", {}, 0);
  EXPECT_EQ(run.settings.Play_Order.size(), 1u);
  EXPECT_EQ(run.settings.Cursor_Count, 0);  // the cursor stays visible
  EXPECT_EQ(run.calls, std::vector<std::string>{"saver visible"});
}

TEST(Main, PreviewHandle) {
  // Blanks and tabs are skipped even between digits, so "12 34" is 1234 and "1 e 2" is 100.
  // Reading stops at the first character that cannot continue the number, and an exponent without
  // digits is dropped. Halves round to the even neighbour: 12.5 gives 12 but 13.5 gives 14. The
  // largest 32-bit value is kept, and anything too large for 32 bits gives 0.
  const std::pair<const char*, uint32_t> cases[] = {
      {"/p 1234", 1234},
      {"/p:1234", 1234},
      {"/p 12 34", 1234},
      {"/p", 0},
      {"/p ", 0},
      {"/p abc", 0},
      {"/p 12x34", 12},
      {"/p 12.5", 12},
      {"/p 13.5", 14},
      {"/p 1e3", 1000},
      {"/p 1 e 2", 100},
      {"/p  7", 7},
      {"/p 5e", 5},
      {"/p -", 0},
      {"/p 4294967295", 4294967295u},
      {"/p 99999999999", 0},
      {"/pあ12", 12},
      {"/p\t9", 9},
  };
  for (const auto& [text, handle] : cases) EXPECT_EQ(preview_handle(text), handle) << text;
}

TEST(Main, ModeLetterAndArgumentText) {
  // The letter is the second character, not the second byte: "あs" gives 'S' although あ takes three
  // bytes in UTF-8. A text of fewer than two characters gives 0, and a full-width letter gives
  // '?'.
  const std::pair<const char*, char> letters[] = {
      {"/s", 'S'}, {"s", 0}, {"", 0}, {"-c:5", 'C'}, {"/ｓ", '?'}, {"あs", 'S'}, {"/p1", 'P'},
  };
  for (const auto& [text, letter] : letters) EXPECT_EQ(mode_letter(text), letter) << text;

  const char* const argv[] = {"/usr/bin/tolvi", "/p", "12", "34"};
  EXPECT_EQ(argument_text(4, argv), "/p 12 34");
  EXPECT_EQ(argument_text(1, argv), "");
  // The program name is left out and the rest joined by single blanks, without quotes. An empty
  // argument still gets its blanks, hence two in a row between "b" and "c".
  const char* const spaced[] = {"tolvi", "a b", "", "c"};
  EXPECT_EQ(argument_text(4, spaced), "a b  c");
}

}  // namespace
}  // namespace tolvi
