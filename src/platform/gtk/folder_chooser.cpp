// Supports: one local folder, typed (Ctrl+L) or picked; OK is the default
// response, so Enter in the location field accepts it. Starts in the home folder.
#include "platform/gtk/folder_chooser.h"

namespace tolvi::gtk {

constexpr int kChooserWidth = 640;
constexpr int kChooserHeight = 420;

// Keeps at most kFolderPathChars characters, counted in UTF-8 rather than in bytes, and cuts where
// the first surplus character starts, so a multi-byte character is never split.
std::string cut_folder_path(const std::string& path) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Continuation bytes have the form 10xxxxxx: in C3 A9 the first byte masks to C0 and counts,
    // the second masks to 80 and does not.
    const bool starts_char = (static_cast<unsigned char>(path[i]) & 0xC0) != 0x80;
    if (starts_char && ++chars > kFolderPathChars) return path.substr(0, i);
  }
  return path;
}

// Gives nothing on cancel, on closing the dialog, or when the choice has no local file name.
std::optional<std::string> choose_folder(GtkWindow* parent, const std::string& title) {
  GtkWidget* chooser = gtk_file_chooser_dialog_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel", GTK_RESPONSE_CANCEL,
      "_OK", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(chooser), kChooserWidth, kChooserHeight);
  gtk_window_set_position(GTK_WINDOW(chooser), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
  std::optional<std::string> result;
  if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      result = cut_folder_path(name);
      g_free(name);
    }
  }
  // GTK keeps a toplevel alive until it is destroyed, so this runs for every response.
  gtk_widget_destroy(chooser);
  return result;
}

}  // namespace tolvi::gtk
