#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tormelbrook {

inline constexpr std::string_view FOLDER_DIALOG_TITLE = "Zielordner für die PDF-Teile wählen";
inline constexpr std::string_view FOLDER_DIALOG_ACCEPT_LABEL = "Hier speichern";

#ifdef _WIN32
inline constexpr std::string_view FOLDER_DIALOG_NOT_PREPARED =
    "Der Windows-Ordnerdialog konnte nicht vorbereitet werden.";
inline constexpr std::string_view FOLDER_DIALOG_NOT_OPENED =
    "Der Windows-Ordnerdialog konnte nicht geöffnet werden.";
inline constexpr std::string_view FOLDER_DIALOG_NOT_SET_UP =
    "Der Windows-Ordnerdialog konnte nicht eingerichtet werden.";
inline constexpr std::string_view FOLDER_DIALOG_NOT_SHOWN =
    "Der Windows-Ordnerdialog konnte nicht angezeigt werden.";
inline constexpr std::string_view FOLDER_NOT_ON_FILE_SYSTEM =
    "Bitte wählen Sie einen normalen Ordner auf Ihrem PC.";
#else
// Here the dialog is GTK's, and the computer need not be a PC: the sentences say what is true.
inline constexpr std::string_view FOLDER_DIALOG_NOT_PREPARED = "Der Ordnerdialog konnte nicht vorbereitet werden.";
inline constexpr std::string_view FOLDER_DIALOG_NOT_OPENED = "Der Ordnerdialog konnte nicht geöffnet werden.";
inline constexpr std::string_view FOLDER_DIALOG_NOT_SET_UP = "Der Ordnerdialog konnte nicht eingerichtet werden.";
inline constexpr std::string_view FOLDER_DIALOG_NOT_SHOWN = "Der Ordnerdialog konnte nicht angezeigt werden.";
inline constexpr std::string_view FOLDER_NOT_ON_FILE_SYSTEM =
    "Bitte wählen Sie einen normalen Ordner auf diesem Computer.";
#endif
inline constexpr std::string_view FOLDER_CHOICE_NOT_TAKEN =
    "Der gewählte Ordner konnte nicht übernommen werden.";
inline constexpr std::string_view FOLDER_PATH_NOT_TEXT = "Der Ordnerpfad konnte nicht gelesen werden.";

// The window that owns the dialog; what the pointer is belongs to the platform backend.
struct OwnerWindow {
  void* native = nullptr;
};

// One dialog's steps, in the order pick_target_folder takes them. Each platform wraps its own
// folder chooser in one; tests fake it. Every step runs on the calling thread, which may block.
class FolderDialogBackend {
 public:
  enum class Prepared {
    ready,                // set up; finish() must balance it
    ready_without_finish, // usable as the thread already was; nothing to balance
    failed,
  };
  enum class Shown { accepted, cancelled, failed };

  virtual ~FolderDialogBackend() = default;

  virtual Prepared prepare() = 0;
  virtual bool create_dialog() = 0;
  // Folders only, and only those with a place in the file system.
  virtual bool set_folder_options() = 0;
  virtual bool set_title(std::string_view title) = 0;
  virtual bool set_accept_label(std::string_view label) = 0;
  // Blocks until the user closes the dialog.
  virtual Shown show(std::optional<OwnerWindow> owner) = 0;
  virtual bool take_choice() = 0;
  virtual bool take_file_system_path() = 0;
  // The path taken as UTF-8, strictly: nothing when it is not valid text.
  virtual std::optional<std::string> path_as_text() = 0;
  virtual void free_path() = 0;
  virtual void release_choice() = 0;
  virtual void release_dialog() = 0;
  virtual void finish() = 0;
};

// What the user did with the folder dialog.
struct FolderChoice {
  enum class Kind { chosen, cancelled, failed };
  Kind kind;
  std::string text;  // the folder path when chosen, the sentence when failed

  static FolderChoice chosen(std::string path) { return {Kind::chosen, std::move(path)}; }
  static FolderChoice cancelled() { return {Kind::cancelled, {}}; }
  static FolderChoice failed(std::string_view sentence) { return {Kind::failed, std::string(sentence)}; }
};

// Asks the user for the target folder. Blocks for as long as the dialog is open, so it belongs on
// a blocking-pool thread, never on the UI thread or a task thread.
FolderChoice pick_target_folder(FolderDialogBackend& backend, std::optional<OwnerWindow> owner);

}  // namespace tormelbrook
