/*
 * Runs a small modal palette window and hands back the colour confirmed in it. choose_color()
 * fills a Chooser on its stack, has build_window() wire that struct into the signal handlers, then
 * spins a nested GMainLoop until one of them calls close_with(). A press on the palette only moves
 * `selected`; OK turns it into a result, while Cancel, Escape and the window's close button leave
 * none. Drawing and hit-testing work out the cells from the same index order and layout helpers,
 * so the two must change together.
 */
#include "backends/gtk/dialog_color_chooser.h"

#include <vector>

#include "backends/gtk/cairo_pixels.h"

namespace tolvi::gtk {

namespace {

// The presets are written as 0xRRGGBB.
constexpr int32_t bgr(Pixel rrggbb) {
  // Swaps the red and blue bytes: 0xFF8040 becomes 0x004080FF, the order in which the chooser
  // holds and returns its colours.
  return colorref_from_pixel(rrggbb);
}

constexpr const char* kPresetHeading = "基本色";
constexpr const char* kCustomHeading = "作成した色";
constexpr const char* kOkCaption = "OK";
constexpr const char* kCancelCaption = "キャンセル";
// Pango tries the families from left to right; the "px" makes 13 an absolute size, so the headings
// do not grow with the screen's DPI.
constexpr const char* kHeadingFont = "MS PGothic, IPAPGothic, Noto Sans CJK JP 13px";

struct Chooser {
  // Indexed by cell number: the 48 presets take 0 to 47 and the 16 custom colours 48 to 63.
  std::vector<int32_t> colors;  // presets, then the custom colours
  // -1 until a cell is pressed, then an index into `colors`; pressing elsewhere does not clear it.
  int selected = -1;
  std::optional<int32_t> result;
  GMainLoop* loop = nullptr;
  GtkWidget* window = nullptr;
};

// The cell at (x, y) of the palette, or -1.
int cell_at(double x, double y) {
  for (int i = 0; i < kChooserColumns * (kPresetRows + kCustomRows); ++i) {
    const int column = i % kChooserColumns;
    const int row = i / kChooserColumns;
    const int left = cell_left(column);
    // Rows 0 to 5 are presets and rows 6 and 7 custom. Cell 50 is column 2, row 6, so custom row
    // 0, with its corner at (62, 180).
    const int top = row < kPresetRows ? preset_top(row) : custom_top(row - kPresetRows);
    // The right and bottom edges are exclusive, and the 4 pixels between neighbouring cells belong
    // to neither, so a press there finds no cell.
    if (x >= left && x < left + kCellWidth && y >= top && y < top + kCellHeight) return i;
  }
  return -1;
}

void draw_heading(cairo_t* cr, GtkWidget* widget, const char* text, int top) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, text);
  PangoFontDescription* font = pango_font_description_from_string(kHeadingFont);
  pango_layout_set_font_description(layout, font);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, kChooserMargin, top);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

gboolean draw_palette(GtkWidget* widget, cairo_t* cr, gpointer data) {
  const auto* chooser = static_cast<Chooser*>(data);
  // The headings start at 6 and 158; the last preset row ends at 154, so the second one clears it.
  draw_heading(cr, widget, kPresetHeading, kPresetTop - 20);
  draw_heading(cr, widget, kCustomHeading, kCustomTop - 20);
  for (int i = 0; i < static_cast<int>(chooser->colors.size()); ++i) {
    const int row = i / kChooserColumns;
    const int left = cell_left(i % kChooserColumns);
    const int top = row < kPresetRows ? preset_top(row) : custom_top(row - kPresetRows);
    cairo_rectangle(cr, left, top, kCellWidth, kCellHeight);
    set_source_pixel(cr, pixel_from_colorref(chooser->colors[i]));
    // Keeps the rectangle as the current path, so the grey border below strokes the same outline.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_stroke(cr);
    if (i != chooser->selected) continue;
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The frame lies 2 pixels outside the cell and is 2 wide, so it fits in the 4-pixel gap and
    // cells drawn later do not paint over it.
    cairo_rectangle(cr, left - 2, top - 2, kCellWidth + 4, kCellHeight + 4);
    cairo_stroke(cr);
  }
  return TRUE;
}

gboolean palette_pressed(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  const int cell = cell_at(event->x, event->y);
  // A press in a gap or on a heading keeps the earlier selection.
  if (cell < 0) return TRUE;
  chooser->selected = cell;
  gtk_widget_queue_draw(widget);
  return TRUE;
}

void close_with(Chooser* chooser, std::optional<int32_t> result) {
  // Stored before the loop is told to quit, because choose_color() reads it as soon as the loop
  // returns. The window is left alone here; choose_color() destroys it.
  chooser->result = result;
  if (g_main_loop_is_running(chooser->loop)) g_main_loop_quit(chooser->loop);
}

void ok_clicked(GtkButton*, gpointer data) {
  auto* chooser = static_cast<Chooser*>(data);
  // OK with nothing picked ends like Cancel, which also keeps -1 from being used as an index.
  if (chooser->selected < 0) return close_with(chooser, std::nullopt);
  close_with(chooser, chooser->colors[chooser->selected]);
}

void cancel_clicked(GtkButton*, gpointer data) {
  close_with(static_cast<Chooser*>(data), std::nullopt);
}

gboolean closed(GtkWidget*, GdkEvent*, gpointer data) {
  close_with(static_cast<Chooser*>(data), std::nullopt);
  // TRUE stops GTK from destroying the window itself; choose_color() still holds the pointer and
  // destroys it after the loop.
  return TRUE;
}

gboolean key_pressed(GtkWidget*, GdkEventKey* event, gpointer data) {
  // Other keys go on to GTK, so Tab, Space and Enter still work the buttons.
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  close_with(static_cast<Chooser*>(data), std::nullopt);
  return TRUE;
}

// The handlers keep the address of `chooser`, so it must stay in place and outlive the window.
GtkWidget* build_window(GtkWindow* parent, Chooser& chooser) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kColorChooserTitle);
  gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  GtkWidget* fixed = gtk_fixed_new();
  GtkWidget* palette = gtk_drawing_area_new();
  gtk_widget_set_size_request(palette, kChooserWidth, kChooserButtonTop);
  // A drawing area does not receive button presses unless they are asked for.
  gtk_widget_add_events(palette, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(palette, "draw", G_CALLBACK(draw_palette), &chooser);
  g_signal_connect(palette, "button-press-event", G_CALLBACK(palette_pressed), &chooser);
  gtk_fixed_put(GTK_FIXED(fixed), palette, 0, 0);
  GtkWidget* ok = gtk_button_new_with_label(kOkCaption);
  GtkWidget* cancel = gtk_button_new_with_label(kCancelCaption);
  gtk_widget_set_size_request(ok, kChooserButtonWidth, kChooserButtonHeight);
  gtk_widget_set_size_request(cancel, kChooserButtonWidth, kChooserButtonHeight);
  gtk_fixed_put(GTK_FIXED(fixed), ok, kChooserMargin, kChooserButtonTop);
  // Mirrors OK at the right margin: 224 - 10 - 96 puts Cancel at 118, and OK ends at 106.
  gtk_fixed_put(GTK_FIXED(fixed), cancel, kChooserWidth - kChooserMargin - kChooserButtonWidth,
                kChooserButtonTop);
  g_signal_connect(ok, "clicked", G_CALLBACK(ok_clicked), &chooser);
  g_signal_connect(cancel, "clicked", G_CALLBACK(cancel_clicked), &chooser);
  g_signal_connect(window, "delete-event", G_CALLBACK(closed), &chooser);
  g_signal_connect(window, "key-press-event", G_CALLBACK(key_pressed), &chooser);
  gtk_widget_set_size_request(fixed, kChooserWidth, kChooserHeight);
  gtk_container_add(GTK_CONTAINER(window), fixed);
  return window;
}

}  // namespace

// The classic basic colours of a colour chooser, row by row.
const std::array<int32_t, kChooserColumns* kPresetRows> kPresetColors = {
    bgr(0xFF8080), bgr(0xFFFF80), bgr(0x80FF80), bgr(0x00FF80), bgr(0x80FFFF), bgr(0x0080FF),
    bgr(0xFF80C0), bgr(0xFF80FF), bgr(0xFF0000), bgr(0xFFFF00), bgr(0x80FF00), bgr(0x00FF40),
    bgr(0x00FFFF), bgr(0x0080C0), bgr(0x8080C0), bgr(0xFF00FF), bgr(0x804040), bgr(0xFF8040),
    bgr(0x00FF00), bgr(0x008080), bgr(0x004080), bgr(0x8080FF), bgr(0x800040), bgr(0xFF0080),
    bgr(0x800000), bgr(0xFF8000), bgr(0x008000), bgr(0x008040), bgr(0x0000FF), bgr(0x0000A0),
    bgr(0x800080), bgr(0x8000FF), bgr(0x400000), bgr(0x804000), bgr(0x004000), bgr(0x004040),
    bgr(0x000080), bgr(0x000040), bgr(0x400040), bgr(0x400080), bgr(0x000000), bgr(0x808000),
    bgr(0x808040), bgr(0x808080), bgr(0x408080), bgr(0xC0C0C0), bgr(0x400040), bgr(0xFFFFFF)};

std::optional<int32_t> choose_color(GtkWindow* parent, const std::array<int32_t, 16>& custom) {
  Chooser chooser;
  chooser.colors.assign(kPresetColors.begin(), kPresetColors.end());
  // The custom colours must follow the presets directly, since a cell's number is its index here.
  chooser.colors.insert(chooser.colors.end(), custom.begin(), custom.end());
  chooser.loop = g_main_loop_new(nullptr, FALSE);
  chooser.window = build_window(parent, chooser);
  gtk_widget_show_all(chooser.window);
  // Blocks here while events are still dispatched, so the caller's other timers and idle handlers
  // can run meanwhile.
  g_main_loop_run(chooser.loop);
  // Goes before the return, while the Chooser that the handlers point to still exists.
  gtk_widget_destroy(chooser.window);
  g_main_loop_unref(chooser.loop);
  return chooser.result;
}

}  // namespace tolvi::gtk
