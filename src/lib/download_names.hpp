#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/command_outcome.hpp"
#include "lib/new_files.hpp"

namespace tormelbrook {

// The name a download is saved under: the suggested name's last component, its control characters
// replaced as in every name the program writes; "Download" when nothing usable is left.
std::string download_file_name(std::string_view suggested);

// The file a download goes to, made before the first byte is written.
struct ReservedDownload {
  std::filesystem::path path;
  std::string file_name;    // as it was created: a free name, shortened to fit
  std::string folder_name;  // the folder as the user knows it
};

// Creates a new, empty file in `folder` under the first free name among "stem.ext" and
// "stem (2).ext" to "stem (999).ext", as the folder save names its copies, and answers it. An
// existing file is never touched. A name too long for the file system loses characters from the
// middle of its stem (see fitting_stem). Fails with the German sentence that says why: the folder
// is missing, may not be written, is full, or holds every name.
Expected<ReservedDownload> reserve_download_file(const std::filesystem::path& folder, std::string_view name);

// Why a file could not be saved, the same sentences for a download and for the folder save; only
// the folder's noun differs ("Download-Ordner", "Ordner"), and its name stands in quotes.
enum class FolderKind { downloads, chosen };
// The folder cannot be opened: no access to it (errno EACCES or EPERM), else it is not there.
std::string folder_not_opened(FolderKind kind, std::string_view folder_name, int error);
// No new file: no right to write, no space, all numbered names taken, or another cause.
std::string file_not_created(FolderKind kind, std::string_view folder_name, NumberedFile::Outcome outcome, int error);
// The new file could not be written whole; the caller removes it.
std::string file_not_written(FolderKind kind, std::string_view folder_name);

// How a download ended, as the page learns it: the script that dispatches the DOM event
// "tormelbrook-download-ended" on the page's window, whose detail names the download by the
// address the page started it from (`url`) and holds {ok, fileName, folderName} or {ok, reason}.
inline constexpr std::string_view DOWNLOAD_ENDED_EVENT = "tormelbrook-download-ended";
std::string download_ended_script(std::string_view url, const Expected<ReservedDownload>& outcome);

// The sentence of a download that wrote nothing and knows no reason of its own.
inline constexpr std::string_view DOWNLOAD_NOT_SAVED = "Die Datei konnte nicht gespeichert werden.";

// The address the window refused to show (may_show_in_window) ends as a failed download: a save
// that waits for it fails with DOWNLOAD_NOT_SAVED instead of never ending.
std::string download_refused_script(std::string_view url);

// One download of the page, from the address it was started from to the script that tells the
// page how it ended. A download never replaces a file: it goes to a free name it reserved.
class DownloadCourse {
 public:
  explicit DownloadCourse(std::string url) : url_(std::move(url)) {}

  // Reserves the file the download is written to in `folder`; nothing when that fails, and the
  // download is to be cancelled (the page then learns why).
  std::optional<std::filesystem::path> destination(const std::filesystem::path& folder, std::string_view suggested_name);

  // The download failed: what was reserved or written of it goes, a cut-off PDF is no copy.
  void failed();

  std::string ended_script() const { return download_ended_script(url_, outcome_); }

 private:
  std::string url_;
  Expected<ReservedDownload> outcome_ = Failure{DOWNLOAD_NOT_SAVED};
};

}  // namespace tormelbrook
