#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/folder_dialog.hpp"
#include "lib/application.hpp"
#include "lib/command_arguments.hpp"
#include "lib/command_outcome.hpp"
#include "lib/file_descriptor.hpp"

namespace tormelbrook {

inline constexpr std::string_view FOLDER_DIALOG_ENDED = "Der Ordnerdialog wurde unerwartet beendet.";

struct SaveToFolderResult {
  std::uint64_t savedCount = 0;
  std::string folderName;
};

// Compact JSON, keys in the order savedCount, folderName.
std::string to_json(const SaveToFolderResult& result);

// The folder's name as shown to the user: its last ordinary path component, or the whole path
// when it has none (the root, a path ending in "..").
std::string folder_display_name(std::string_view folder_path);

// A chosen folder that passed the test, held open so that every file lands in the folder that was
// tested even if its path is renamed or replaced meanwhile.
class TargetFolder {
 public:
  // The folder test: the path, links followed, must name an existing directory; else the
  // sentence that it is missing or may not be entered.
  static Expected<TargetFolder> open(std::string path);

  const FileDescriptor& folder() const { return fd_; }
  const std::string& path() const { return path_; }
  // As the user knows it (folder_display_name).
  const std::string& name() const { return name_; }

 private:
  TargetFolder(FileDescriptor fd, std::string path, std::string name)
      : fd_(std::move(fd)), path_(std::move(path)), name_(std::move(name)) {}
  FileDescriptor fd_;
  std::string path_;
  std::string name_;
};

// Creates the file under the first free name, "x.pdf" then "x (2).pdf" to "x (999).pdf", and
// writes `data`; never replaces anything, and a link under a name counts as taken even when it
// leads nowhere. A name too long for the file system loses characters from the middle of its stem
// (fitting_stem). Returns the new file's path; a file that could not be written whole is removed.
// Fails with the sentences a download fails with, naming the folder.
Expected<std::string> write_unique_pdf(const TargetFolder& folder, std::string_view file_name,
                                      std::span<const std::uint8_t> data);

// Decodes, names and writes every record in order; the first failure ends it, the files written
// whole stay, and its sentence names them ("Gespeichert: „a.pdf“.") and those not written
// ("Nicht gespeichert: „b.pdf“, „c.pdf“.") before the reason. Each record's texts are released
// once its file is written.
Expected<SaveToFolderResult> save_pdfs_into_folder(const TargetFolder& folder,
                                                  std::vector<PdfFilePayload>& files);

// Runs the folder dialog and waits for it; nothing when the dialog ended abnormally.
using FolderPicker = std::function<std::optional<FolderChoice>()>;

// The whole command after its arguments are read: null (nothing) for an empty list or a cancelled
// dialog, else the result or the first failure's sentence.
Expected<std::optional<SaveToFolderResult>> save_pdfs_to_folder(std::vector<PdfFilePayload> files,
                                                               const FolderPicker& pick_folder);

// The task command: reads the calling window, then `files`, on its worker; then shows the
// platform's folder dialog, owned by the calling window, and saves, both on the blocking pool.
[[nodiscard]] TaskAnswer save_pdfs_to_folder_command(TaskCall& call);

// Counts a save from its start to its answer, so that the program can let it finish at exit.
class SaveInProgress {
 public:
  SaveInProgress();
  ~SaveInProgress();
  SaveInProgress(const SaveInProgress&) = delete;
  SaveInProgress& operator=(const SaveInProgress&) = delete;
};

// How long the program waits at exit for saves still writing: long enough for a slow USB stick
// to take a split document, short enough that a hanging file system cannot keep it alive.
inline constexpr std::chrono::seconds SAVES_AT_EXIT_BOUND{30};

// Waits until no save is in progress, at most `bound`; true when none is left.
bool wait_for_saves_in_progress(std::chrono::milliseconds bound);

}  // namespace tormelbrook
