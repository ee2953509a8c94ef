/*
 * Runs one modal error dialog from creation to destruction within a single call.
 */
#include "backends/gtk/message_box.h"

namespace tolvi::gtk {

void message_box(GtkWindow* parent, const std::string& text) {
  // The text is passed through "%s", so a percent sign in it is shown as written.
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), kMessageBoxCaption);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace tolvi::gtk
