/*
 * Runs one folder dialog through the backend's steps and turns each failing step into its own
 * sentence. run_dialog records in two flags how far it got, so pick_target_folder releases only
 * the choice and dialog that were actually taken, in reverse order, and balances prepare with
 * finish only when prepare reported ready.
 */
#include "lib/folder_dialog.hpp"

namespace tormelbrook {
namespace {

FolderChoice run_dialog(FolderDialogBackend& backend, std::optional<OwnerWindow> owner,
                        bool& dialog_created, bool& choice_taken) {
  if (!backend.create_dialog()) return FolderChoice::failed(FOLDER_DIALOG_NOT_OPENED);
  dialog_created = true;
  if (!backend.set_folder_options()) return FolderChoice::failed(FOLDER_DIALOG_NOT_SET_UP);
  // Without our texts the dialog still works, with the system's own.
  backend.set_title(FOLDER_DIALOG_TITLE);
  backend.set_accept_label(FOLDER_DIALOG_ACCEPT_LABEL);

  switch (backend.show(owner)) {
    case FolderDialogBackend::Shown::cancelled:
      return FolderChoice::cancelled();
    case FolderDialogBackend::Shown::failed:
      return FolderChoice::failed(FOLDER_DIALOG_NOT_SHOWN);
    case FolderDialogBackend::Shown::accepted:
      break;
  }
  if (!backend.take_choice()) return FolderChoice::failed(FOLDER_CHOICE_NOT_TAKEN);
  choice_taken = true;
  if (!backend.take_file_system_path()) return FolderChoice::failed(FOLDER_NOT_ON_FILE_SYSTEM);
  std::optional<std::string> path = backend.path_as_text();
  // The path is freed whether or not it was valid text, before that result is checked.
  backend.free_path();
  if (!path) return FolderChoice::failed(FOLDER_PATH_NOT_TEXT);
  return FolderChoice::chosen(std::move(*path));
}

}  // namespace

FolderChoice pick_target_folder(FolderDialogBackend& backend, std::optional<OwnerWindow> owner) {
  const FolderDialogBackend::Prepared prepared = backend.prepare();
  // A failed prepare returns before anything was created, so there is nothing to release or
  // finish.
  if (prepared == FolderDialogBackend::Prepared::failed) {
    return FolderChoice::failed(FOLDER_DIALOG_NOT_PREPARED);
  }
  bool dialog_created = false;
  bool choice_taken = false;
  FolderChoice choice = run_dialog(backend, owner, dialog_created, choice_taken);
  if (choice_taken) backend.release_choice();
  if (dialog_created) backend.release_dialog();
  if (prepared == FolderDialogBackend::Prepared::ready) backend.finish();
  return choice;
}

}  // namespace tormelbrook
