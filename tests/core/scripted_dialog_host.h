// A DialogHost for unit tests: it keeps every control's state in memory,
// answers the services from a script and records what the handlers asked.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings_dialog/dialog_host.h"
#include "settings_dialog/form_layout.h"
#include "settings_dialog/skin.h"

namespace tolvi {

// Thrown by end_process, so that nothing of the handler runs after it.
struct ProcessEnded {};

// State sits in public fields: a test fills the script before it calls a handler and reads the
// record afterwards. Script values are looked up at the moment of each call, so a test can also
// change them from inside on_yield. The maps are reached mostly through operator[], which adds a
// default entry for a control that has none yet.
class ScriptedDialogHost : public DialogHost {
 public:
  ScriptedDialogHost() {
    for (const Control& c : form_controls()) {
      if (c.kind == ControlKind::kPanel || c.kind == ControlKind::kPicture ||
          c.kind == ControlKind::kHiddenPicture) {
        // The scratch colour goes to hidden pictures and the value box colour to the others. The
        // same colour is set as the surface's background too.
        const Pixel back = c.kind == ControlKind::kHiddenPicture ? kScratchColor : kValueBoxColor;
        const Rect r = client_rect(c.id);
        surfaces[c.id] = Surface(r.width, r.height, back);
        surfaces[c.id].set_background(back);
      }
      // A control without a caption gets no entry, since a std::string cannot be made from a null
      // pointer. Writing to the map directly keeps these first captions out of text_history, which
      // set_text alone fills.
      if (c.caption) texts[c.id] = c.caption;
      visible[c.id] = c.kind != ControlKind::kHiddenPicture;
    }
  }

  // --- Script ---
  std::string folder_answer;          // what the folder browser returns
  std::function<void(int)> on_yield;  // runs inside the n-th yield (from 1)
  std::optional<int32_t> color_answer;
  std::optional<ScreenPoint> pointer_answer = ScreenPoint{};  // nothing: the call fails
  ScreenRect window{100, 50, 633, 475};

  // --- Record ---
  std::map<ControlId, std::string> texts;
  std::map<ControlId, std::vector<std::string>> text_history;
  std::map<ControlId, Surface> surfaces;
  std::map<ControlId, bool> visible;
  std::map<ControlId, Rect> placed;
  std::map<ControlId, StatePicture> states;
  std::vector<std::string> list;  // kept sorted, as the list box does
  int selected = -1;
  std::vector<PointerShape> pointers;
  std::vector<std::string> folder_titles;
  std::vector<std::string> message_boxes;
  int yields = 0;
  bool ended = false;
  bool unloaded = false;
  int bar = kIntervalMin;
  int32_t swatch_color = 0x00FFFFFF;
  std::vector<std::pair<ScreenRect, ScreenRect>> zooms;  // from, to
  std::vector<std::array<int32_t, 16>> custom_colors;    // one per chooser shown
  std::vector<std::string> links;
  std::set<ControlId> dialog_pointer;
  int list_extent = 0;
  // The calls that order matters for: "state <name> <picture>", "chooser",
  // "zoom", "unload", "end".
  std::vector<std::string> calls;

  // Selects by exact name, as a click in the list would. An unknown name clears the selection. The
  // result is an index that list_add does not adjust, so call this once the list is filled.
  void select(const std::string& name) {
    const auto it = std::find(list.begin(), list.end(), name);
    selected = it == list.end() ? -1 : static_cast<int>(it - list.begin());
  }

  // --- DialogHost ---
  void place_window(int, int) override {}
  ScreenRect window_rect() override { return window; }
  std::optional<ScreenPoint> cursor_pos() override { return pointer_answer; }
  void animate_rects(const ScreenRect& from, const ScreenRect& to) override {
    zooms.emplace_back(from, to);
    calls.push_back("zoom");
  }
  void unload() override {
    unloaded = true;
    calls.push_back("unload");
  }
  void end_process() override {
    // The record must be complete before the throw, which leaves the handler at once. A test that
    // gets here has to catch ProcessEnded.
    ended = true;
    calls.push_back("end");
    throw ProcessEnded{};
  }
  Surface& surface(ControlId box) override { return surfaces[box]; }
  const Surface& texture() override { return texture_; }
  void refresh(ControlId) override {}
  void set_visible(ControlId control, bool shown) override { visible[control] = shown; }
  void move_control(ControlId control, int left, int top, int width, int height) override {
    placed[control] = {left, top, width, height};
    surfaces[control].resize(width, height);
  }
  void show_state(ControlId button, StatePicture picture) override {
    states[button] = picture;
    // Indexed by the value of StatePicture, so the names must stay in the order of its
    // enumerators.
    static constexpr const char* kNames[] = {"none", "Img_Off", "Img_On_Y", "Img_On_B"};
    calls.push_back(std::string("state ") + control(button).name + " " +
                    kNames[static_cast<int>(picture)]);
  }
  void set_text(ControlId label, const std::string& text) override {
    texts[label] = text;
    text_history[label].push_back(text);
  }
  void set_swatch(int32_t colorref) override { swatch_color = colorref; }
  void list_clear() override {
    list.clear();
    // Without this the old index would pick some unrelated name once the list is filled again.
    selected = -1;
  }
  void list_add(const std::string& name) override {
    // upper_bound keeps the order by byte value and puts an equal name after those already there.
    // Adding "b" to {"a", "c"} gives it index 1.
    list.insert(std::upper_bound(list.begin(), list.end(), name), name);
  }
  int list_count() override { return static_cast<int>(list.size()); }
  std::optional<std::string> list_selected() override {
    // Covers both -1 and an index past the end, so the list is never read out of range.
    if (selected < 0 || selected >= list_count()) return std::nullopt;
    return list[selected];
  }
  void list_set_horizontal_extent(int pixels) override { list_extent = pixels; }
  void set_bar_value(int value) override { bar = value; }
  void use_dialog_pointer(ControlId control) override { dialog_pointer.insert(control); }
  void set_pointer(PointerShape shape) override { pointers.push_back(shape); }
  std::array<int32_t, 16> system_colors() override { return classic_system_colors(); }
  std::optional<int32_t> choose_color(const std::array<int32_t, 16>& custom) override {
    // Recorded before the answer is given, so a chooser that returns no colour still counts as
    // shown.
    custom_colors.push_back(custom);
    calls.push_back("chooser");
    return color_answer;
  }
  bool open_link(const std::string& address) override {
    links.push_back(address);
    return true;
  }
  std::string choose_folder(const std::string& title) override {
    folder_titles.push_back(title);
    return folder_answer;
  }
  void message_box(const std::string& text) override { message_boxes.push_back(text); }
  void yield() override {
    // Counting comes first, so the first yield passes 1. An empty on_yield is skipped because
    // calling an empty std::function throws.
    ++yields;
    if (on_yield) on_yield(yields);
  }

 private:
  Surface texture_{kTextureWidth, kTextureHeight};
};

}  // namespace tolvi
