// The folder choice, Clear and the thumbnail, driven through the scripted host.
#include <gtest/gtest.h>

#include "scripted_dialog_host.h"
#include "settings_dialog/folder_choice.h"
#include "settings_dialog/folder_scan.h"
#include "settings_dialog/settings_dialog.h"
#include "startup/catalogue.h"
#include "startup/settings_file.h"
#include "test_services.h"

namespace tolvi {
namespace {

using Names = std::vector<std::string>;

// Member order matters: pictures and ini refer into test, and dialog is built from settings, host
// and the services of test, so those must be declared first. Tests change settings directly after
// the dialog exists, and the next scan sees the change.
struct FolderChoice : ::testing::Test {
  Settings settings;
  ScriptedDialogHost host;
  testing::TestServices test;
  MemoryLoader& pictures = test.pictures;
  const std::string& ini = test.location.path;
  Tolvi_P dialog{settings, host, test.services()};

  FolderChoice() { settings.Kind_On = {1, 1, 1, 1}; }

  void add(const std::string& folder, const std::string& name, int attributes) {
    test.files.add(folder + "/" + name, attributes);
  }
  void lock(const std::string& pattern) { test.files.fail_listing(pattern, "Permission denied"); }

  // Presses and releases the folder button with the browser's answer prepared beforehand. The
  // whole scan runs inside this call, so results can be checked as soon as it returns. An empty
  // answer stands for a cancelled browser.
  void choose(const std::string& folder) {
    host.folder_answer = folder;
    dialog.mouse_down(ControlId::lbl_Folder);
    dialog.mouse_up(ControlId::lbl_Folder);
  }
  // Holds the successive texts of the count caption, which lets a test see the live counting and
  // not just the final number.
  const std::vector<std::string>& kei() { return host.text_history[ControlId::lbl_Kei]; }
};

TEST_F(FolderChoice, ScansThreePassesOfFourKindsWithALiveCount) {
  add("/pics", "c.bmp", 0);
  add("/pics", "d.jpg", kAttrReadOnly);
  add("/pics", "a.bmp", 0);
  add("/pics", "b.bmp", 0);
  add("/pics", "e.bmp", kAttrReadOnly | kAttrArchive);  // taken by no pass
  add("/pics", "f.gif", kAttrHidden);
  choose("/pics");
  EXPECT_EQ(host.folder_titles, Names{kFolderBrowserTitle});
  EXPECT_EQ(host.texts[ControlId::Folder_Path], "/pics");
  ASSERT_EQ(dialog.Dlg_Count, 4);
  // Dlg_List keeps the order of the scan: the plain bitmaps as the files were added, then the
  // read-only jpg from a later pass. The list box shows the same entries sorted and without their
  // folder.
  EXPECT_EQ(Names(dialog.Dlg_List.begin(), dialog.Dlg_List.begin() + 4),
            (Names{"/pics/c.bmp", "/pics/a.bmp", "/pics/b.bmp", "/pics/d.jpg"}));
  EXPECT_EQ(host.list, (Names{"a.bmp", "b.bmp", "c.bmp", "d.jpg"}));
  // One text follows each file taken, and the total is written once more at the end, hence the
  // second 4. There is one yield per file taken and none for that last text.
  EXPECT_EQ(kei(), (Names{"1", "2", "3", "4", "4"}));
  EXPECT_EQ(host.yields, 4);
  EXPECT_EQ(host.pointers, (std::vector{PointerShape::kHourglass, PointerShape::kDefault}));
  EXPECT_TRUE(host.message_boxes.empty());
}

TEST_F(FolderChoice, NothingFoundOrAllKindsOffEmptiesTheListAndCountsZero) {
  add("/pics", "a.bmp", 0);
  add("/empty", "notes.txt", 0);
  choose("/pics");
  ASSERT_EQ(host.list, Names{"a.bmp"});

  // The earlier folder left one entry behind, so an empty result has to clear the list box and not
  // merely add nothing to it.
  choose("/empty");
  EXPECT_TRUE(host.list.empty());
  EXPECT_EQ(host.texts[ControlId::lbl_Kei], "0");

  choose("/pics");
  // The values 2 and -1 are nonzero yet count as off, so a plain truth test in the scan would fail
  // here.
  settings.Kind_On = {0, 0, 2, -1};  // only exactly 1 counts as on
  choose("/pics");
  EXPECT_EQ(dialog.Dlg_Count, 0);
  EXPECT_TRUE(host.list.empty());
  EXPECT_EQ(host.texts[ControlId::lbl_Kei], "0");
}

TEST_F(FolderChoice, AnUnlistableKindShowsABoxPerPassAndTheScanGoesOn) {
  add("/pics", "a.bmp", 0);
  add("/pics", "b.jpg", kAttrArchive);
  lock("/pics/*.gif");
  choose("/pics");
  // The gif listing fails once in each of the three passes, which gives three equal boxes. The
  // other kinds are still taken: a.bmp in the pass for plain files and b.jpg in the one for
  // archived files.
  EXPECT_EQ(host.message_boxes,
            (Names{"Permission denied", "Permission denied", "Permission denied"}));
  EXPECT_EQ(host.list, (Names{"a.bmp", "b.jpg"}));
  EXPECT_EQ(host.texts[ControlId::lbl_Kei], "2");
}

TEST_F(FolderChoice, HoldsAtMost32767EntriesAndEachLaterCallShowsItsOwnBox) {
  // Five bitmaps more than fit. The gif and the jpg are there to show that the scan still makes
  // its later calls once the list is full, each ending with a box at the first file it would take.
  for (int i = 0; i < kMaxFiles + 5; ++i) add("/many", "p" + std::to_string(i) + ".bmp", 0);
  add("/many", "x.gif", 0);
  add("/many", "y.jpg", kAttrArchive);
  choose("/many");
  EXPECT_EQ(dialog.Dlg_Count, kMaxFiles);
  // bmp pass 1 overflows; gif pass 1 ends at its first file; jpg pass 2 likewise.
  EXPECT_EQ(host.message_boxes, (Names{kOverflowText, kOverflowText, kOverflowText}));
  EXPECT_EQ(host.list_count(), kMaxFiles);
  EXPECT_EQ(host.texts[ControlId::lbl_Kei], "32767");
}

TEST_F(FolderChoice, ACancelledBrowserLeavesFolderListAndCountAlone) {
  add("/pics", "a.bmp", 0);
  choose("/pics");
  // The number of caption texts is compared, not the text itself, because rewriting the same
  // number would otherwise go unnoticed.
  const std::size_t texts_before = kei().size();
  choose("");
  EXPECT_EQ(host.texts[ControlId::Folder_Path], "/pics");
  EXPECT_EQ(host.list, Names{"a.bmp"});
  EXPECT_EQ(kei().size(), texts_before);
  EXPECT_EQ(host.pointers.back(), PointerShape::kDefault);
}

TEST_F(FolderChoice, AKindSwitchDuringTheScanDoesNotDisturbIt) {
  add("/pics", "a.bmp", 0);
  add("/pics", "b.bmp", 0);
  add("/pics", "c.gif", 0);
  add("/pics", "d.wmf", kAttrArchive);
  // Inside the first yield the user switches WMF off and on again: it rebuilds the
  // catalogue with its own listing and fills the list from it.
  host.on_yield = [&](int n) {
    // The switches made here must happen once; on later yields they would add more texts to the
    // history checked below.
    if (n != 1) return;
    dialog.mouse_down(ControlId::lbl_Kind_3);
    dialog.mouse_down(ControlId::lbl_Kind_3);
  };
  choose("/pics");
  EXPECT_EQ(settings.File_Count, 4);
  EXPECT_EQ(host.list, (Names{"a.bmp", "b.bmp", "c.gif", "d.wmf"}));
  // The scan writes 1 and yields. Switching WMF off leaves three files in the catalogue, switching
  // it on gives 4, then the scan goes on with 2, 3, 4 and writes its total, 4. The nested rebuild
  // therefore neither resets nor advances the scan's own count.
  EXPECT_EQ(kei(), (Names{"1", "3", "4", "2", "3", "4", "4"}));
}

TEST_F(FolderChoice, CancelDuringTheScanEndsTheProgram) {
  add("/pics", "a.bmp", 0);
  add("/pics", "b.bmp", 0);
  // The yield comes right after a file is counted, so Cancel strikes with a.bmp taken and b.bmp
  // still to come. ProcessEnded then passes up through the scan to choose, which leaves Dlg_Count
  // at 1 and no settings file written.
  host.on_yield = [&](int) {
    dialog.mouse_down(ControlId::lbl_Can);
    dialog.mouse_up(ControlId::lbl_Can);
  };
  EXPECT_THROW(choose("/pics"), ProcessEnded);
  EXPECT_TRUE(host.unloaded);
  EXPECT_EQ(dialog.Dlg_Count, 1);
  EXPECT_FALSE(test.files.exists(ini));
}

TEST_F(FolderChoice, ClearEmptiesListAndFolderAndOkSavesTheEmptyFolder) {
  add("/pics", "a.bmp", 0);
  choose("/pics");
  dialog.mouse_down(ControlId::lbl_Clear);
  EXPECT_EQ(host.states[ControlId::lbl_Clear], StatePicture::Img_On_B);
  dialog.mouse_up(ControlId::lbl_Clear);
  EXPECT_TRUE(host.list.empty());
  EXPECT_EQ(host.texts[ControlId::Folder_Path], "");
  EXPECT_EQ(host.texts[ControlId::lbl_Kei], "1");  // the count keeps its number
  EXPECT_EQ(dialog.Dlg_Count, 1);

  // A value is planted first, so that the empty reading afterwards proves that OK wrote the key
  // and did not just leave it alone.
  Write_Ini("Section", "画像のﾌｫﾙﾀﾞ", "/before", ini_file(test.services()));
  EXPECT_THROW(dialog.mouse_up(ControlId::lbl_OK), ProcessEnded);
  EXPECT_EQ(Read_Ini("Section", "画像のﾌｫﾙﾀﾞ", ini_file(test.services())), "");
  EXPECT_EQ(settings.Img_Dir, "");
}

// --- Thumbnail ---

Surface picture_of(int w, int h, Pixel color) {
  return Surface(w, h, color);
}

// Drives the list box click handler with pictures held in memory. No files are added to the
// folder, so the scan in show_folder finds none and a test fills the list box itself with
// host.list_add. Each picture is stored under its full path, the folder and the entry's name.
struct ThumbnailClick : FolderChoice {
  // The folder shown, as the browser gives it; its entries are listed by hand.
  void show_folder(const std::string& path) {
    host.folder_answer = path;
    dialog.lbl_Folder_MouseUp();
    // Drops the hourglass and default pointers set by the folder choice, so that a test sees just
    // those of the click.
    host.pointers.clear();
  }
  void click(const std::string& name) {
    host.select(name);
    dialog.List_1_Click();
  }
};

TEST_F(ThumbnailClick, ShowsSizeAndFitsTheSelectedPicture) {
  struct Case {
    const char* name;
    int w, h, tw, th;
  };
  // The longer side becomes 100 and the other follows in proportion, rounded to nearest: 427 * 100
  // / 640 is 66.7, so 67. Small pictures are enlarged too, as 40 x 20 becomes 100 x 50.
  const Case cases[] = {{"a.bmp", 400, 300, 100, 75},
                        {"b.bmp", 300, 400, 75, 100},
                        {"c.bmp", 256, 256, 100, 100},
                        {"d.jpg", 640, 427, 100, 67},
                        {"e.gif", 40, 20, 100, 50}};
  show_folder("/pics");
  for (const Case& c : cases) {
    host.list_add(c.name);
    pictures.pictures["/pics/" + std::string(c.name)] = picture_of(c.w, c.h, rgb(10, 20, 30));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.pointers.clear();
    click(c.name);
    EXPECT_EQ(pictures.asked.back(), "/pics/" + std::string(c.name));
    EXPECT_EQ(host.texts[ControlId::lbl_PreSize],
              "Size ： " + std::to_string(c.w) + " * " + std::to_string(c.h));
    // The top left corner stays put whatever the shape of the picture; it is not centred in a 100
    // x 100 area.
    const Rect at = host.placed[ControlId::Pic_K];
    EXPECT_EQ(at.left, 192);
    EXPECT_EQ(at.top, 28);
    EXPECT_EQ(at.width, c.tw);
    EXPECT_EQ(at.height, c.th);
    const Surface& thumb = host.surfaces[ControlId::Pic_K];
    ASSERT_EQ(thumb.width(), c.tw);
    // Sampled in the middle, since the edge drawn afterwards covers the outermost pixels of the
    // thumbnail.
    EXPECT_EQ(thumb.at(c.tw / 2, c.th / 2), rgb(10, 20, 30));
    EXPECT_EQ(thumb.at(0, 0), kColor3dLight);  // the raised edge over the picture
    EXPECT_TRUE(host.visible[ControlId::Pic_K]);
    EXPECT_EQ(host.pointers, (std::vector{PointerShape::kHourglass, PointerShape::kDefault}));
  }
}

TEST_F(ThumbnailClick, AFailedLoadKeepsThePreviousPictureOrTheGreyScratchBox) {
  show_folder("/pics");
  host.list_add("broken.jpg");
  host.list_add("good.bmp");
  pictures.pictures["/pics/good.bmp"] = picture_of(400, 300, rgb(200, 0, 0));

  click("broken.jpg");  // before any picture: the 29 x 25 grey box
  EXPECT_EQ(host.texts[ControlId::lbl_PreSize], "Size ： 29 * 25");
  // The grey box is fitted like a picture: 25 * 100 / 29 is 86.2, so the height is 86.
  EXPECT_EQ(host.placed[ControlId::Pic_K].height, 86);
  EXPECT_EQ(host.surfaces[ControlId::Pic_K].at(50, 40), kScratchColor);

  click("good.bmp");
  click("broken.jpg");
  // After a failed load the caption and thumbnail describe the picture still held, not the entry
  // now selected.
  EXPECT_EQ(host.texts[ControlId::lbl_PreSize], "Size ： 400 * 300");
  EXPECT_EQ(host.surfaces[ControlId::Pic_K].at(50, 40), rgb(200, 0, 0));
  EXPECT_TRUE(host.visible[ControlId::Pic_K]);
}

TEST_F(ThumbnailClick, AClickDuringALoadSupersedesItAndClosingEndsIt) {
  show_folder("/pics");
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) host.list_add(name);
  pictures.pictures["/pics/a.bmp"] = picture_of(400, 300, rgb(200, 0, 0));
  pictures.pictures["/pics/b.bmp"] = picture_of(300, 400, rgb(0, 200, 0));
  pictures.pictures["/pics/c.bmp"] = picture_of(40, 20, rgb(0, 0, 200));
  // Two more clicks come while "a" loads (inside its wait): "a" gives up, "c", the
  // newest, is loaded and shown; "b" never is.
  int loads = 0;
  pictures.on_load = [&] {
    // This callback runs again when "c" is loaded. Without the guard it would click anew inside
    // that load and never come to an end.
    if (++loads > 1) return;
    click("b.bmp");
    click("c.bmp");
  };
  click("a.bmp");
  // The nested clicks just leave their request behind, so "b" is replaced by "c" before it is ever
  // asked for. The three clicks share one hourglass, set once and taken back once.
  EXPECT_EQ(pictures.asked, (std::vector<std::string>{"/pics/a.bmp", "/pics/c.bmp"}));
  EXPECT_EQ(host.texts[ControlId::lbl_PreSize], "Size ： 40 * 20");
  EXPECT_EQ(host.surfaces[ControlId::Pic_K].at(50, 25), rgb(0, 0, 200));
  EXPECT_TRUE(host.visible[ControlId::Pic_K]);
  EXPECT_EQ(host.pointers, (std::vector{PointerShape::kHourglass, PointerShape::kDefault}));

  // The close box during a load: the load gives up and nothing more is drawn.
  pictures.on_load = [&] { dialog.close_box(); };
  const std::string caption = host.texts[ControlId::lbl_PreSize];
  click("a.bmp");
  EXPECT_EQ(host.texts[ControlId::lbl_PreSize], caption);
  // The third request is the second load of "a", after "a" and "c" above. Unlike Cancel, the close
  // box lets the click return normally, with the caption unchanged.
  EXPECT_EQ(pictures.asked.size(), 3u);
}

TEST_F(ThumbnailClick, CancelDuringALoadEndsTheDialogAtOnce) {
  show_folder("/pics");
  host.list_add("a.bmp");
  pictures.pictures["/pics/a.bmp"] = picture_of(400, 300, rgb(200, 0, 0));
  pictures.on_load = [&] {
    dialog.mouse_down(ControlId::lbl_Can);
    dialog.mouse_up(ControlId::lbl_Can);
  };
  // The exception rises from inside the loader's callback through the load and the click handler,
  // so neither may swallow it.
  EXPECT_THROW(click("a.bmp"), ProcessEnded);
}

TEST_F(ThumbnailClick, NoSelectionDoesNothing) {
  host.list_add("a.bmp");
  // Without a selection the handler returns before it sets the hourglass, so no pointer change is
  // recorded either.
  dialog.List_1_Click();
  EXPECT_TRUE(pictures.asked.empty());
  EXPECT_TRUE(host.pointers.empty());
}

}  // namespace
}  // namespace tolvi
