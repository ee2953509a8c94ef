// The form as both back ends draw it: the canvas painted from the controls'
// state, the texts' places, the hit test and the pointers.
#include <gtest/gtest.h>

#include "settings_dialog/form_host.h"

namespace tolvi {
namespace {

using enum ControlId;

// Full opacity in the top byte. Without it stretch_blend would treat the state picture as
// transparent and the panel would show through.
constexpr Pixel kOpaque = 0xFF000000u;

// Columns numbered 0..w-1 in the red byte, fully opaque.
Surface numbered_columns(int w, int h) {
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.set(x, y, kOpaque | rgb(x, y, 0));
  return s;
}

// Supplies the window, list and chooser calls of FormHost as stubs that do nothing or return an
// empty answer, leaving the shared drawing and hit testing to be tested. Of the three state
// pictures just the first has visible content; it is the one shown for Img_Off. Invalidated areas
// are recorded in order, so back() is the latest one.
class CanvasHost : public FormHost {
 public:
  CanvasHost()
      : FormHost(Surface(kTextureWidth, kTextureHeight),
                 {numbered_columns(kStateWidth, kStateHeight), Surface(kStateWidth, kStateHeight),
                  Surface(kStateWidth, kStateHeight)}) {}
  std::vector<Rect> invalidated;

  void place_window(int, int) override {}
  ScreenRect window_rect() override { return {}; }
  std::optional<ScreenPoint> cursor_pos() override { return std::nullopt; }
  void animate_rects(const ScreenRect&, const ScreenRect&) override {}
  void unload() override {}
  void end_process() override {}
  void list_clear() override {}
  void list_add(const std::string&) override {}
  int list_count() override { return 0; }
  std::optional<std::string> list_selected() override { return std::nullopt; }
  void list_set_horizontal_extent(int) override {}
  void set_bar_value(int) override {}
  std::optional<int32_t> choose_color(const std::array<int32_t, 16>&) override {
    return std::nullopt;
  }
  bool open_link(const std::string&) override { return false; }
  std::string choose_folder(const std::string&) override { return ""; }
  void message_box(const std::string&) override {}
  void yield() override {}

 protected:
  void invalidate(const Rect& area) override { invalidated.push_back(area); }
};

// Paints into a plain surface. The canvas starts in a colour of its own and the panels get
// another, so a pixel shows whether a panel, a control or nothing was drawn there.
struct FormCanvas : testing::Test {
  CanvasHost host;
  Surface canvas{kClientWidth, kClientHeight, 0x123456};

  FormCanvas() {
    for (ControlId panel : {Pic_C, Pic_1_0, Pic_1_1, Pic_1_2}) {
      host.surface(panel).set_background(rgb(10, 20, 30));
    }
  }
  // Reads relative to a control's outer corner, so offset 0 is its border and not its content.
  Pixel at(const Rect& r, int dx, int dy) const { return canvas.at(r.left + dx, r.top + dy); }
};

TEST_F(FormCanvas, PanelsBoxesAndSwatchAreDrawnWithTheirBorders) {
  host.set_swatch(255);  // red, with red in the low byte
  host.paint(canvas);
  for (ControlId panel : {Pic_C, Pic_1_1}) {
    const Rect r = outer_rect(panel);
    // A sunken border has two rings: shadow and dark shadow at top left, highlight and light at
    // bottom right. The panel's own image starts at offset 2.
    EXPECT_EQ(at(r, 0, 0), kColor3dShadow);
    EXPECT_EQ(at(r, 1, 1), kColor3dDarkShadow);
    EXPECT_EQ(at(r, r.width - 1, r.height - 1), kColor3dHighlight);
    EXPECT_EQ(at(r, r.width - 2, r.height - 2), kColor3dLight);
    EXPECT_EQ(at(r, 2, 2), rgb(10, 20, 30));
  }
  const Rect sec = outer_rect(lbl_Sec);
  // A value box has a single ring, so its fill already starts at offset 1.
  EXPECT_EQ(at(sec, 0, 0), kColor3dShadow);
  EXPECT_EQ(at(sec, sec.width - 1, sec.height - 1), kColor3dHighlight);
  EXPECT_EQ(at(sec, 1, 1), kValueBoxColor);
  const Rect swatch = outer_rect(lbl_Color);
  EXPECT_EQ(at(swatch, swatch.width / 2, swatch.height / 2), rgb(255, 0, 0));
  // The thumbnail box shows its own image; hidden, the panel shows through.
  const Rect thumb = outer_rect(Pic_K);
  EXPECT_EQ(at(thumb, 5, 5), kValueBoxColor);
  host.set_visible(Pic_K, false);
  // Hiding the box does not alter the canvas; the panel appears in its place after this second
  // painting.
  host.paint(canvas);
  EXPECT_EQ(at(thumb, 5, 5), rgb(10, 20, 30));
}

TEST_F(FormCanvas, AButtonShowsItsStatePictureStretchedToItsSize) {
  host.paint(canvas);
  const Rect folder = outer_rect(lbl_Folder);  // 129 wide: columns repeated
  EXPECT_EQ(at(folder, 0, 0), rgb(10, 20, 30)) << "no picture yet: the panel shows through";
  host.show_state(lbl_Folder, StatePicture::Img_Off);
  host.show_state(lbl_Kind_0, StatePicture::Img_Off);
  host.paint(canvas);
  // Nearest by pixel centres: column x takes source column floor((x + 0.5) * 95 / width).
  for (int x : {0, 1, 64, 127, 128}) {
    // Worked for x = 64: 129 * 95 / 258 is 47.5, so source column 47. The last column, 128, gives
    // 94, the last one of the source. Row 7 comes back as row 7, since the height is not scaled.
    EXPECT_EQ(at(folder, x, 7), rgb((2 * x + 1) * 95 / (2 * 129), 7, 0)) << x;
  }
  const Rect kind = outer_rect(lbl_Kind_0);  // 53 wide: columns dropped
  // Here 106 is twice the width of 53. Column 26 gives 53 * 95 / 106, again 47, and column 52
  // gives 94, so both ends of the picture are still reached.
  for (int x : {0, 26, 52}) EXPECT_EQ(at(kind, x, 19), rgb((2 * x + 1) * 95 / 106, 19, 0)) << x;
  EXPECT_FALSE(host.invalidated.empty());
  EXPECT_EQ(host.invalidated.back().left, kind.left);
}

TEST_F(FormCanvas, ANewCaptionRedrawsWhereTheOldOneRanOnPastItsWidth) {
  // "Size : 1920 * 1080" runs past the 101-pixel caption; a shorter text must
  // not leave its tail behind. A value box keeps its text inside and its area.
  host.set_text(lbl_PreSize, "Size : 4 * 2");
  const Rect size = outer_rect(lbl_PreSize);
  ASSERT_FALSE(host.invalidated.empty());
  EXPECT_EQ(host.invalidated.back().left, size.left);
  EXPECT_EQ(host.invalidated.back().top, size.top);
  EXPECT_EQ(host.invalidated.back().height, size.height);
  // The area reaches from the caption's left side to the right edge of the client area, because
  // the old text may have run on that far. Its height stays that of the caption.
  EXPECT_EQ(host.invalidated.back().left + host.invalidated.back().width, kClientWidth);
  host.set_text(lbl_Sec, "30");
  EXPECT_EQ(host.invalidated.back().width, outer_rect(lbl_Sec).width);
}

TEST(FormStretchBlend, BlendsByOpacityAndClipsToTheTarget) {
  Surface picture(2, 1);
  picture.set(0, 0, 0x00FFFFFFu);  // transparent
  picture.set(1, 0, 0x80FFFFFFu);  // half: white over black
  Surface dst(3, 2, 0);
  // Two source columns spread over four target columns: source 0 covers x = -1 and 0, source 1
  // covers x = 1 and 2. Row 0 lies above the rectangle, and the part left of and below the surface
  // is cut off.
  stretch_blend(dst, {-1, 1, 4, 4}, picture);  // partly outside
  EXPECT_EQ(dst.at(0, 0), 0u);
  EXPECT_EQ(dst.at(0, 1), 0u);                  // source column 0
  // An opacity of 0x80 is 128 of 255, so white over black gives 128 in each channel.
  EXPECT_EQ(dst.at(1, 1), rgb(128, 128, 128));  // source column 1, half opaque
  EXPECT_EQ(dst.at(2, 1), rgb(128, 128, 128));
}

TEST(FormTexts, EachKindOfTextHasItsPlaceAndClip) {
  CanvasHost host;
  host.set_text(lbl_Sec, "35");
  host.set_text(Folder_Path, "/pictures");
  host.set_text(lbl_PreSize, "");
  const std::vector<TextRun> runs = host.texts();
  // Returns a pointer into runs, or null when the control has no text run. The pointers stay valid
  // because runs is constant and lives to the end of the test.
  auto run = [&](ControlId id) -> const TextRun* {
    for (const TextRun& r : runs)
      if (r.id == id) return &r;
    return nullptr;
  };
  EXPECT_EQ(run(lbl_PreSize), nullptr) << "empty texts are left out";
  // This caption was never given a text, and it is left out just like the one set to an empty
  // text.
  EXPECT_EQ(run(lbl_Kei), nullptr);
  ASSERT_NE(run(lbl_OK), nullptr);
  ASSERT_NE(run(lbl_URL), nullptr);
  struct Case {
    ControlId id;
    int width, height;
    double x, y;  // from the box's corner
    bool clip;
  };
  // Width and height are the measured size of the text, passed in as a back end would do. For
  // lbl_Sec, 31 - 14 - 2 puts the text at 15, two pixels short of the box's right edge, and its y
  // of 1 skips the border.
  const Case cases[] = {
      {lbl_OK, 27, 13, (153 - 27) / 2.0, 0, true},  // centred on the caption
      {lbl_Sec, 14, 13, 31 - 14 - 2, 1, true},      // right-aligned inside the border
      {Folder_Path, 50, 13, 2, 1, true},            // padded from the left
      {lbl_13, 130, 13, 0, 0, false},               // a heading may run on
  };
  for (const Case& c : cases) {
    const TextRun* r = run(c.id);
    ASSERT_NE(r, nullptr) << control(c.id).name;
    const TextOrigin o = text_origin(*r, c.width, c.height);
    EXPECT_DOUBLE_EQ(o.x - r->box.left, c.x) << control(c.id).name;
    EXPECT_DOUBLE_EQ(o.y - r->box.top, c.y) << control(c.id).name;
    EXPECT_EQ(r->clip, c.clip) << control(c.id).name;
  }
  EXPECT_TRUE(run(lbl_URL)->underlined);
  EXPECT_NE(run(lbl_URL)->color, run(lbl_13)->color);
}

TEST(FormMouse, ButtonsTakeTheMouseOnTheirCaptionAndPointersFollowTheirControls) {
  CanvasHost host;
  const Rect ok = outer_rect(lbl_OK);
  EXPECT_EQ(host.mouse_target(ok.left + 5, ok.top + 1), std::nullopt) << "above the caption";
  // The caption begins four pixels below the button's top, and that first row already counts as a
  // hit.
  EXPECT_EQ(host.mouse_target(ok.left + 5, ok.top + 4), lbl_OK);
  const Rect heading = outer_rect(lbl_13);
  EXPECT_EQ(host.mouse_target(heading.left + 1, heading.top + 1), std::nullopt);
  const Rect link = outer_rect(lbl_URL);
  EXPECT_EQ(host.pointer_at(link.left + 1, link.top + 1), PointerKind::kLink);
  EXPECT_EQ(host.pointer_at(ok.left + 5, ok.top + 5), PointerKind::kArrow);
  // The dialog pointer is set control by control. The list box is asked through list_pointer,
  // since it is not found by position here.
  host.use_dialog_pointer(lbl_OK);
  host.use_dialog_pointer(List_1);
  EXPECT_EQ(host.pointer_at(ok.left + 5, ok.top + 5), PointerKind::kDialog);
  EXPECT_EQ(host.list_pointer(), PointerKind::kDialog);
  // The hourglass overrides the pointers of single controls, both on the form and over the list
  // box, until the default shape is set again.
  host.set_pointer(PointerShape::kHourglass);
  EXPECT_EQ(host.pointer_at(heading.left + 1, heading.top + 1), PointerKind::kWait);
  EXPECT_EQ(host.list_pointer(), PointerKind::kWait);
  // A hidden control no longer takes the mouse, even at a point that hit its caption before.
  host.set_visible(lbl_OK, false);
  host.set_pointer(PointerShape::kDefault);
  EXPECT_EQ(host.mouse_target(ok.left + 5, ok.top + 5), std::nullopt);
}

}  // namespace
}  // namespace tolvi
