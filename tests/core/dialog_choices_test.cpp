// The settings dialog's load sequence, its three button families, the choices
// and OK / Cancel, driven through the scripted host over the in-memory files.
#include <gtest/gtest.h>

#include "scripted_dialog_host.h"
#include "settings_dialog/settings_dialog.h"
#include "settings_dialog/skin.h"
#include "startup/settings_file.h"
#include "test_services.h"

namespace tolvi {
namespace {

using enum ControlId;
using enum StatePicture;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// In the order OK writes them: folder, picture order, size, the four kinds, background colour,
// interval. saved() returns its values in this order, so an index into one is an index into the
// other.
constexpr const char* kKeys[9] = {"画像のﾌｫﾙﾀﾞ", "画像処理方法", "画像のｻｲｽﾞ",
                                  "画像種類_0",  "画像種類_1",   "画像種類_2",
                                  "画像種類_3",  "背景色",       "ｲﾝﾀｰﾊﾞﾙ"};

// A dialog over in-memory files and a scripted host. The members' order matters: ini refers into
// test, and form is built from settings, host and test, so these must be declared before it.
struct DialogChoices : ::testing::Test {
  const std::string dir = "/dialog";
  testing::TestServices test;  // no pictures load
  // A reference, not a copy: assigning to it moves the settings file for the dialog and for the
  // helpers below.
  std::string& ini = test.location.path;
  Settings settings;
  ScriptedDialogHost host;
  Tolvi_P form{settings, host, test.services()};

  DialogChoices() {
    ini = dir + "/Tolvi.ini";
    test.files.add_folder(pictures_folder());
  }

  std::string pictures_folder() const { return dir + "/pictures"; }
  void touch(const std::string& name) { test.files.add(pictures_folder() + "/" + name); }
  void write_ini(const Pairs& pairs) {
    std::string text = "[Section]\n";
    for (const auto& [key, value] : pairs) text += key + "=" + value + "\n";
    test.files.add(ini, kAttrArchive, text);
  }
  // Loads the settings as start-up does and then the dialog.
  void open(const Pairs& pairs = {}) {
    // Without pairs no file is written, so the settings load from a missing file and take their
    // defaults.
    if (!pairs.empty()) write_ini(pairs);
    // The settings must be loaded first, because Form_Load shows what they hold and does not read
    // the file for them.
    Load_Settings(settings, ini_file(test.services()), test.files);
    form.Form_Load();
  }
  std::string file_text() const { return test.files.contents(ini); }
  // Reads the values back through the program's own reader, so spacing in the file does not show
  // here; tests that care about it look at file_text().
  std::vector<std::string> saved() {
    std::vector<std::string> values;
    for (const char* key : kKeys)
      values.push_back(Read_Ini("Section", key, ini_file(test.services())));
    return values;
  }
  // Both halves of a click, since some buttons act on the press and others on the release.
  void press(ControlId id) {
    form.mouse_down(id);
    form.mouse_up(id);
  }
  // OK finishes by ending the process, which the scripted host turns into an exception. Catching
  // it here lets the test go on to look at the file.
  void press_ok() { EXPECT_THROW(press(lbl_OK), ProcessEnded); }
};

TEST_F(DialogChoices, OkRightAfterOpeningFromAMissingFileWritesTheDefaultsInOrder) {
  open();
  EXPECT_EQ(host.states[lbl_Rdm_Seq_0], Img_On_Y);
  EXPECT_EQ(host.states[lbl_Rdm_Seq_1], Img_Off);
  EXPECT_EQ(host.states[lbl_Size_2], Img_On_Y);
  for (ControlId id : {lbl_Size_0, lbl_Size_1, lbl_Size_3}) EXPECT_EQ(host.states[id], Img_Off);
  for (ControlId id : kKindButtons) EXPECT_EQ(host.states[id], Img_On_Y);
  for (ControlId id : kPushButtons) EXPECT_EQ(host.states[id], Img_Off);
  EXPECT_EQ(host.texts[lbl_Sec], "10");
  EXPECT_EQ(host.texts[lbl_PreSize], "");
  EXPECT_EQ(host.list_extent, 469);

  press_ok();
  EXPECT_EQ(saved(), (std::vector<std::string>{"", "0", "2", "1", "1", "1", "1", "0", "10"}));
  const std::string text = file_text();
  std::size_t at = 0;
  for (const char* key : kKeys) {
    // Each search starts where the last key was found, so a key written too early is missed and
    // reported.
    const std::size_t next = text.find(std::string(key) + "=", at);
    ASSERT_NE(next, std::string::npos) << key << " missing or out of order";
    at = next;
  }
  // Read backwards from the end: the closing zoom comes first, then the unload, and the end of the
  // process last.
  EXPECT_EQ(host.calls.back(), "end");
  EXPECT_EQ(host.calls.end()[-2], "unload");
  EXPECT_EQ(host.calls.end()[-3], "zoom");
  EXPECT_TRUE(host.message_boxes.empty());
}

TEST_F(DialogChoices, AFailedSaveIsSaidInAMessageBoxBeforeTheDialogEnds) {
  write_ini({{kKeys[2], "1"}});
  test.files.fail_writes("Permission denied");
  open();
  press(lbl_Size_3);
  press_ok();
  EXPECT_EQ(host.message_boxes, (std::vector<std::string>{ini + ": Permission denied"}));
  // The size pressed was 3, but the file keeps its old text. The process ends all the same once
  // the message has been shown.
  EXPECT_EQ(file_text(), "[Section]\n画像のｻｲｽﾞ=1\n");
  EXPECT_EQ(host.calls.back(), "end");
}

TEST_F(DialogChoices, OkWritesWhereverTheSettingsPathLeadsWhenItIsPressed) {
  open();
  // A copy is needed, as ini itself is about to change.
  const std::string at_load = ini;
  ini = dir + "/Later.ini";
  press_ok();
  EXPECT_EQ(saved()[2], "2");
  // The path is looked up when OK is pressed, so nothing appears at the one that held during
  // loading.
  EXPECT_FALSE(test.files.exists(at_load));
}

TEST_F(DialogChoices, LoadFillsTheSortedListAndCountFromTheCatalogue) {
  for (const char* name : {"c.jpg", "a.bmp", "b.gif", "notes.txt"}) touch(name);
  open({{kKeys[0], pictures_folder()}});
  EXPECT_EQ(host.texts[Folder_Path], pictures_folder());
  // The list shows bare names, without the folder, and leaves out notes.txt, which is of no
  // picture kind.
  EXPECT_EQ(host.list, (std::vector<std::string>{"a.bmp", "b.gif", "c.jpg"}));
  EXPECT_EQ(host.texts[lbl_Kei], "3");
}

TEST_F(DialogChoices, ZoomsGrowFromAndShrinkToThePointerAtLoad) {
  host.pointer_answer = ScreenPoint{700, 500};
  open();
  ASSERT_EQ(host.zooms.size(), 1u);
  // An empty rectangle at the pointer, so the zoom seems to grow out of that point.
  EXPECT_EQ(host.zooms[0].first, (ScreenRect{700, 500, 700, 500}));
  EXPECT_EQ(host.zooms[0].second, host.window);
  EXPECT_EQ(host.pointers.back(), PointerShape::kDefault);
  // The bar, the list and the buttons are given the dialog's pointer; the link is not.
  EXPECT_TRUE(host.dialog_pointer.contains(HS) && host.dialog_pointer.contains(List_1) &&
              host.dialog_pointer.contains(lbl_Kind_3) && !host.dialog_pointer.contains(lbl_URL));

  host.pointer_answer = ScreenPoint{5, 5};  // moved since: the closing zoom ignores it
  host.window = {10, 20, 543, 445};
  form.close_box();
  ASSERT_EQ(host.zooms.size(), 2u);
  // The closing zoom starts from where the window is now, but ends at the point remembered from
  // loading.
  EXPECT_EQ(host.zooms[1].first, host.window);
  EXPECT_EQ(host.zooms[1].second, (ScreenRect{700, 500, 700, 500}));
}

TEST_F(DialogChoices, APointerThatCannotBeReadZoomsFromTheCorner) {
  host.pointer_answer.reset();
  open();
  EXPECT_EQ(host.zooms[0].first, (ScreenRect{0, 0, 0, 0}));
}

TEST_F(DialogChoices, PushButtonsShowPressedWhileHeldAndActOnRelease) {
  open();
  // Drops what loading recorded, so that the comparisons below see only the calls made by the
  // press and release.
  host.calls.clear();
  form.mouse_down(lbl_Color_B);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"state lbl_Color_B Img_On_B"}));
  form.mouse_up(lbl_Color_B);
  // The button is shown released before the chooser opens.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"state lbl_Color_B Img_On_B",
                                                  "state lbl_Color_B Img_Off", "chooser"}));
}

TEST_F(DialogChoices, ChoiceAndToggleButtonsActOnThePressAndNeverShowPressed) {
  open();
  host.calls.clear();
  form.mouse_down(lbl_Rdm_Seq_1);
  EXPECT_EQ(settings.Order_Mode, 1);
  EXPECT_EQ(host.states[lbl_Rdm_Seq_1], Img_On_Y);
  EXPECT_EQ(host.states[lbl_Rdm_Seq_0], Img_Off);
  // Size 2 was the default. Choosing another size turns it off, whereas the kinds below are
  // switched one by one.
  form.mouse_down(lbl_Size_0);
  EXPECT_EQ(settings.Size_Mode, 0);
  EXPECT_EQ(host.states[lbl_Size_2], Img_Off);
  form.mouse_down(lbl_Kind_1);
  EXPECT_EQ(settings.Kind_On[1], 0);
  EXPECT_EQ(host.states[lbl_Kind_1], Img_Off);
  const auto after_presses = host.calls;
  for (ControlId id : {lbl_Rdm_Seq_1, lbl_Size_0, lbl_Kind_1}) form.mouse_up(id);
  // A release after such a press calls nothing on the host; the work was done already.
  EXPECT_EQ(host.calls, after_presses);
  for (const std::string& call : host.calls) EXPECT_EQ(call.find("Img_On_B"), std::string::npos);
}

TEST_F(DialogChoices, TheOrderPressedLastIsWritten) {
  open();
  form.mouse_down(lbl_Rdm_Seq_1);
  press_ok();
  EXPECT_EQ(saved()[1], "1");
  // The number is written with a blank before it, yet saved() above returns a plain "1" because
  // the reader drops that blank.
  EXPECT_NE(file_text().find("画像処理方法= 1\n"), std::string::npos) << file_text();
  ScriptedDialogHost again;
  Tolvi_P second{settings, again, test.services()};
  // The second dialog shares the first one's settings, so it shows the new order without loading
  // the file again.
  second.Form_Load();
  EXPECT_EQ(again.states[lbl_Rdm_Seq_1], Img_On_Y);
  second.mouse_down(lbl_Rdm_Seq_0);
  // The release alone is enough, as OK acts there.
  EXPECT_THROW(second.mouse_up(lbl_OK), ProcessEnded);
  EXPECT_EQ(saved()[1], "0");
}

TEST_F(DialogChoices, SwitchingEveryKindOffEmptiesTheListButKeepsTheCount) {
  for (const char* name : {"a.bmp", "b.gif"}) touch(name);
  open({{kKeys[0], pictures_folder()}});
  form.mouse_down(lbl_Kind_0);
  EXPECT_EQ(host.list, (std::vector<std::string>{"b.gif"}));
  EXPECT_EQ(host.texts[lbl_Kei], "1");
  for (ControlId id : {lbl_Kind_1, lbl_Kind_2, lbl_Kind_3}) form.mouse_down(id);
  EXPECT_TRUE(host.list.empty());
  // The label still shows the count from when b.gif was listed, though the list is now empty. An
  // empty list therefore does not mean a count of 0 on the label.
  EXPECT_EQ(host.texts[lbl_Kei], "1");
  press_ok();
  EXPECT_EQ(saved(),
            (std::vector<std::string>{pictures_folder(), "0", "2", "0", "0", "0", "0", "0", "10"}));
}

TEST_F(DialogChoices, AKindSwitchRescansTheFolderShownNow) {
  touch("a.bmp");
  open({{kKeys[0], pictures_folder()}, {kKeys[3], "0"}});
  EXPECT_TRUE(host.list.empty());
  test.files.add(dir + "/other/z.bmp");
  host.folder_answer = dir + "/other";  // shown, but scanned without the kind
  // bitmaps are still off, so the new folder's z.bmp is not listed until the switch below is
  // pressed.
  press(lbl_Folder);
  form.mouse_down(lbl_Kind_0);
  EXPECT_EQ(settings.Img_Dir, dir + "/other");
  EXPECT_EQ(host.list, (std::vector<std::string>{"z.bmp"}));
  EXPECT_EQ(host.texts[lbl_Kei], "1");
}

TEST_F(DialogChoices, AKindSwitchOnAMissingFolderChangesOnlyTheSwitch) {
  touch("a.bmp");
  open({{kKeys[0], pictures_folder()}});
  test.files.fail_listing(pictures_folder() + "/*.*", "gone");  // the folder shown went away
  form.mouse_down(lbl_Kind_0);
  // The switch flips even though no scan can follow. The list and count keep their old contents,
  // so a.bmp stays listed with its kind off.
  EXPECT_EQ(settings.Kind_On[0], 0);
  EXPECT_EQ(host.states[lbl_Kind_0], Img_Off);
  EXPECT_EQ(host.list, (std::vector<std::string>{"a.bmp"}));
  EXPECT_EQ(host.texts[lbl_Kei], "1");
}

TEST_F(DialogChoices, ValuesTheDialogCannotShow) {
  struct Case {
    Pairs stored;
    std::vector<std::string> written;  // by OK without a press
  };
  // Orders, sizes and kinds that have no button come back from OK unchanged: 5, 7, -1 and a kind
  // of 2. An interval the bar cannot show does not: 5 and 100 are both shown as 10, and OK writes
  // that 10.
  const std::vector<Case> cases = {
      {{{kKeys[1], "5"}, {kKeys[2], "7"}}, {"", "5", "7", "1", "1", "1", "1", "0", "10"}},
      {{{kKeys[2], "-1"}, {kKeys[8], "5"}}, {"", "0", "-1", "1", "1", "1", "1", "0", "10"}},
      {{{kKeys[8], "100"}, {kKeys[5], "2"}}, {"", "0", "2", "1", "1", "2", "1", "0", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored[0].first + "=" + c.stored[0].second);
    if (test.files.exists(ini)) test.files.remove(ini);
    // New settings and a new dialog for each case, so that no value carries over from the one
    // before.
    Settings loaded;
    ScriptedDialogHost h;
    Tolvi_P dialog{loaded, h, test.services()};
    write_ini(c.stored);
    Load_Settings(loaded, ini_file(test.services()), test.files);
    dialog.Form_Load();
    EXPECT_EQ(h.texts[lbl_Sec], "10");
    EXPECT_THROW(dialog.mouse_up(lbl_OK), ProcessEnded);
    EXPECT_EQ(saved(), c.written);
  }
}

TEST_F(DialogChoices, UnshownOrderAndSizeLeaveEveryButtonUnchosen) {
  open({{kKeys[1], "5"}, {kKeys[2], "7"}});
  // Asks with count, because indexing would add an entry. The order buttons were given no picture
  // at all, while the size buttons were each set to off.
  EXPECT_EQ(host.states.count(lbl_Rdm_Seq_0) + host.states.count(lbl_Rdm_Seq_1), 0u);
  for (ControlId id : kSizeButtons) EXPECT_EQ(host.states[id], Img_Off);
}

// Only a kind of exactly 1 is shown as on. The first press takes 2 to 0, which looks the same, and
// the second takes 0 to 1.
TEST_F(DialogChoices, AKindOfTwoNeedsTwoPressesToComeOn) {
  open({{kKeys[4], "2"}});
  EXPECT_EQ(host.states[lbl_Kind_1], Img_Off);
  form.mouse_down(lbl_Kind_1);
  EXPECT_EQ(settings.Kind_On[1], 0);
  EXPECT_EQ(host.states[lbl_Kind_1], Img_Off);
  form.mouse_down(lbl_Kind_1);
  EXPECT_EQ(settings.Kind_On[1], 1);
  EXPECT_EQ(host.states[lbl_Kind_1], Img_On_Y);
}

TEST_F(DialogChoices, TheBarsValueIsShownLiveAndWritten) {
  open();
  form.HS_Change(23);  // the thumb dragged, not yet released
  EXPECT_EQ(host.texts[lbl_Sec], "23");
  form.HS_Change(35);
  press_ok();
  EXPECT_EQ(saved()[8], "35");
}

TEST_F(DialogChoices, APickedColourReachesTheFileOnlyThroughOk) {
  open({{kKeys[7], "255"}});
  EXPECT_EQ(host.swatch_color, 255);
  host.color_answer = 0x00FF8000;
  press(lbl_Color_B);
  EXPECT_EQ(host.swatch_color, 0x00FF8000);
  // The pick changes only the swatch. The settings keep 255 until OK, which is why Cancel has
  // nothing to undo.
  EXPECT_EQ(settings.Back_Color, 255);
  const std::string before = file_text();
  EXPECT_THROW(press(lbl_Can), ProcessEnded);
  EXPECT_EQ(file_text(), before);

  ScriptedDialogHost again;
  Tolvi_P second{settings, again, test.services()};
  second.Form_Load();
  again.color_answer = 0x00FF8000;
  // The first dialog's pick was dropped with it, so the colour has to be picked again here before
  // OK can write it, as 16744448.
  second.mouse_up(lbl_Color_B);
  EXPECT_THROW(second.mouse_up(lbl_OK), ProcessEnded);
  EXPECT_EQ(saved()[7], std::to_string(0x00FF8000));
}

TEST_F(DialogChoices, TheChooserOffersTheSystemColoursEveryTimeAndMayBeCancelled) {
  open();
  host.color_answer = classic_system_colors()[1];
  form.mouse_up(lbl_Color_B);
  // No answer stands for a cancelled chooser; the swatch keeps the colour picked just before.
  host.color_answer.reset();
  form.mouse_up(lbl_Color_B);
  EXPECT_EQ(host.swatch_color, classic_system_colors()[1]);
  ASSERT_EQ(host.custom_colors.size(), 2u);
  EXPECT_EQ(host.custom_colors[1], classic_system_colors());
  EXPECT_EQ(classic_system_colors()[0], 0x00C0C0C0);  // scroll bar
  EXPECT_EQ(classic_system_colors()[2], 0x00800000);  // active caption, dark blue
}

TEST_F(DialogChoices, AColourTheSwatchRefusesLeavesItWhite) {
  // 16777216 is 0x01000000, one more than the largest colour of three bytes, 0x00FFFFFF.
  open({{kKeys[7], "16777216"}});
  EXPECT_EQ(host.swatch_color, 0x00FFFFFF);
}

TEST_F(DialogChoices, CancelAndTheCloseBoxWriteNothing) {
  open();
  form.mouse_down(lbl_Rdm_Seq_1);
  form.close_box();
  EXPECT_TRUE(host.unloaded);
  // The close box only unloads the window; Cancel is what ends the process. The order changed
  // above reaches the file through neither.
  EXPECT_FALSE(host.ended);
  EXPECT_FALSE(test.files.exists(ini));
  EXPECT_THROW(press(lbl_Can), ProcessEnded);
  EXPECT_FALSE(test.files.exists(ini));
}

TEST_F(DialogChoices, TheLinkOpensOnThePressUnderAnHourglass) {
  open();
  host.pointers.clear();
  form.mouse_down(lbl_URL);
  EXPECT_EQ(host.links, (std::vector<std::string>{TOLVI_HOME_URL}));
  EXPECT_EQ(host.pointers,
            (std::vector<PointerShape>{PointerShape::kHourglass, PointerShape::kDefault}));
  // The release must not open the link a second time.
  form.mouse_up(lbl_URL);
  EXPECT_EQ(host.links.size(), 1u);
}

}  // namespace
}  // namespace tolvi
