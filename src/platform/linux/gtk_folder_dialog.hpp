#pragma once

#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "lib/folder_dialog.hpp"
#include "lib/platform.hpp"

namespace tormelbrook::linux_host {

// GTK's native folder chooser behind the dialog steps. It is driven from a blocking-pool thread:
// every step that touches GTK runs on the UI thread through `ui`, and show() waits there for the
// user's answer while the UI thread goes on running the window and the web view.
class GtkFolderDialog : public FolderDialogBackend {
 public:
  explicit GtkFolderDialog(UiThread& ui) : ui_(ui) {}

  Prepared prepare() override;
  bool create_dialog() override;
  bool set_folder_options() override;
  bool set_title(std::string_view title) override;
  bool set_accept_label(std::string_view label) override;
  Shown show(std::optional<OwnerWindow> owner) override;
  bool take_choice() override;
  bool take_file_system_path() override;
  std::optional<std::string> path_as_text() override;
  void free_path() override;
  void release_choice() override;
  void release_dialog() override;
  void finish() override {}

  // Answers every open folder dialog as cancelled and lets no new one open, so that no save waits
  // for a window that is gone. Call on the UI thread once the main window is destroyed.
  static void close_all();

 private:
  template <class F>
  auto on_ui(F work) -> decltype(work());

  UiThread& ui_;
  GtkFileChooserNative* dialog_ = nullptr;
  // The window the dialog was shown for, held until the dialog is released.
  GtkWindow* owner_ = nullptr;
  GFile* choice_ = nullptr;
  char* path_ = nullptr;
};

// The folder dialog a save shows. Each executable links one definition: the shipped program the
// GTK chooser (folder_dialog_choice.cpp), the end-to-end build a stand-in of the tests.
std::unique_ptr<FolderDialogBackend> make_folder_dialog(UiThread& ui);

}  // namespace tormelbrook::linux_host
