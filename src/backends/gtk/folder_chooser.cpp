// Supports: one local folder, typed (Ctrl+L) or picked; OK is the default
// response, so Enter in the location field accepts it. Starts in the home folder.
#include "backends/gtk/folder_chooser.h"

namespace tolvi::gtk {

constexpr int kChooserWidth = 640;
constexpr int kChooserHeight = 420;

namespace {

// The chooser takes the size it saved last time (or a very large one) when it is
// shown; once mapped it is sized and centred over the dialog instead.
void place_over_parent(GtkWidget* widget, gpointer) {
  GtkWindow* chooser = GTK_WINDOW(widget);
  gtk_window_resize(chooser, kChooserWidth, kChooserHeight);
  GtkWindow* parent = gtk_window_get_transient_for(chooser);
  if (!parent) return;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(parent, &x, &y);
  gtk_window_get_size(parent, &width, &height);
  gtk_window_move(chooser, x + (width - kChooserWidth) / 2, y + (height - kChooserHeight) / 2);
}

}  // namespace

std::string cut_folder_path(const std::string& path) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const bool starts_char = (static_cast<unsigned char>(path[i]) & 0xC0) != 0x80;
    if (starts_char && ++chars > kFolderPathChars) return path.substr(0, i);
  }
  return path;
}

std::optional<std::string> choose_folder(GtkWindow* parent, const std::string& title) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
      "_OK", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
  g_signal_connect(chooser, "map", G_CALLBACK(place_over_parent), nullptr);
  std::optional<std::string> result;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      result = cut_folder_path(name);
      g_free(name);
    }
  }
  gtk_widget_destroy(chooser);
  return result;
}

}  // namespace tolvi::gtk
