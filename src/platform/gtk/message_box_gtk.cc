#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/gtk/gtk_display.h"

namespace tsr::platform {

void ShowErrorMessageBox(const char* text, const char* caption) {
  text = text ? text : "";
  caption = caption ? caption : "";
  if (!OpenGtkDisplay() || !g_utf8_validate(text, -1, nullptr) ||
      !g_utf8_validate(caption, -1, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), caption);
  // GTK 3 no longer draws an icon for the message type by itself.
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(icon);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // Take the dialog off the screen before the caller goes on.
  gdk_display_flush(gdk_display_get_default());
}

}  // namespace tsr::platform
