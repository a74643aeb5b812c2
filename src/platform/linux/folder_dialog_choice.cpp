/*
 * Chooses the GTK native file chooser as the Linux folder dialog backend.
 */
#include "gtk_folder_dialog.hpp"

namespace tormelbrook::linux_host {

std::unique_ptr<FolderDialogBackend> make_folder_dialog(UiThread& ui) {
  return std::make_unique<GtkFolderDialog>(ui);
}

}  // namespace tormelbrook::linux_host
