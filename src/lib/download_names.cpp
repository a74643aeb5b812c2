/*
 * Prepares a download's place on disk and reports its end to the page. A suggested name is cut to
 * its last path part and cleaned, a new file is reserved under it in the downloads folder, and
 * failures become German sentences that name the folder. DownloadCourse keeps the reservation
 * between destination(), which must come first, and failed(), which removes the reserved file.
 * download_ended_script turns either outcome into the page's event.
 */
#include "lib/download_names.hpp"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "lib/file_name_cleaning.hpp"
#include "lib/save_pdfs_to_folder.hpp"
#include "lib/system_calls.hpp"
#include "lib/unicode_text.hpp"

namespace tormelbrook {

namespace {

std::string in_quotes(std::string_view folder_name) { return "„" + std::string(folder_name) + "“"; }

// "Download-Ordner" or "Ordner", as the sentences name the folder.
std::string_view noun(FolderKind kind) { return kind == FolderKind::downloads ? "Download-Ordner" : "Ordner"; }

std::string in_folder(FolderKind kind, std::string_view folder_name) {
  return "Im " + std::string(noun(kind)) + " " + in_quotes(folder_name);
}

}  // namespace

std::string folder_not_opened(FolderKind kind, std::string_view folder_name, int error) {
  // Only missing permission is told apart; every other error, a missing folder among them, reads
  // as the folder not being there.
  if (error == EACCES || error == EPERM) {
    return "Auf den " + std::string(noun(kind)) + " " + in_quotes(folder_name) + " besteht kein Zugriff.";
  }
  return "Der " + std::string(noun(kind)) + " " + in_quotes(folder_name) + " ist nicht vorhanden.";
}

std::string file_not_created(FolderKind kind, std::string_view folder_name, NumberedFile::Outcome outcome, int error) {
  // Running out of candidate names is reported like an existing file, as too many copies.
  if (outcome == NumberedFile::Outcome::all_taken) error = EEXIST;
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return in_folder(kind, folder_name) + " fehlen Schreibrechte.";
    case ENOSPC:
    case EDQUOT:
      return in_folder(kind, folder_name) + " reicht der Speicherplatz nicht aus.";
    case EEXIST:
      return in_folder(kind, folder_name) + " gibt es bereits zu viele Kopien mit diesem Namen.";
    default:
      return in_folder(kind, folder_name) + " konnte keine neue Datei angelegt werden.";
  }
}

std::string file_not_written(FolderKind kind, std::string_view folder_name) {
  return "Die Datei konnte im " + std::string(noun(kind)) + " " + in_quotes(folder_name) +
         " nicht vollständig geschrieben werden; vielleicht reicht der Speicherplatz nicht aus.";
}

std::string download_file_name(std::string_view suggested) {
  // Both separators count on every platform, so "a/b\c.pdf" keeps only "c.pdf".
  std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
  std::string name = replace_name_control_characters(suggested);
  // An empty name, or one that names the folder itself or its parent, falls back to a fixed name.
  if (name.empty() || name == "." || name == "..") return "Download";
  return name;
}

Expected<ReservedDownload> reserve_download_file(const std::filesystem::path& folder, std::string_view name) {
  const std::string folder_name = folder_display_name(folder.native());
  const FileDescriptor folder_fd = system_calls::open_folder_to_reach(folder);
  if (!folder_fd.valid()) return Failure{folder_not_opened(FolderKind::downloads, folder_name, errno)};
  // A leading dot or no dot means no extension. "report.pdf" splits into "report" and ".pdf",
  // while ".bashrc" and "README" keep the whole name as stem with an empty extension.
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  const NumberedFile file = create_numbered_file(folder_fd, name.substr(0, dot), name.substr(dot));
  if (file.outcome != NumberedFile::Outcome::created) {
    return Failure{file_not_created(FolderKind::downloads, folder_name, file.outcome, file.error)};
  }
  return ReservedDownload{folder / file.name, file.name, folder_name};
}

std::string download_ended_script(std::string_view url, const Expected<ReservedDownload>& outcome) {
  nlohmann::ordered_json detail;
  // Every text goes through utf8_with_replacements, since dump throws on invalid UTF-8.
  detail["url"] = utf8_with_replacements(url);
  detail["ok"] = static_cast<bool>(outcome);
  if (outcome) {
    detail["fileName"] = utf8_with_replacements(outcome->file_name);
    detail["folderName"] = utf8_with_replacements(outcome->folder_name);
  } else {
    detail["reason"] = utf8_with_replacements(outcome.error());
  }
  // JSON is a script literal; U+2028 and U+2029 are escaped too, for engines older than ES2019.
  std::string literal = detail.dump(-1, ' ', true);
  return "window.dispatchEvent(new CustomEvent('" + std::string(DOWNLOAD_ENDED_EVENT) + "',{detail:" + literal + "}));";
}

std::string download_refused_script(std::string_view url) { return download_ended_script(url, Failure{DOWNLOAD_NOT_SAVED}); }

std::optional<std::filesystem::path> DownloadCourse::destination(const std::filesystem::path& folder,
                                                                  std::string_view suggested_name) {
  outcome_ = reserve_download_file(folder, download_file_name(suggested_name));
  if (!outcome_) return std::nullopt;
  return outcome_->path;
}

void DownloadCourse::failed() {
  if (!outcome_) return;  // refused before it began: the reason stands
  std::error_code ignored;
  // The reserved file is removed, with errors ignored, and the outcome becomes the not-written
  // sentence, so the page hears of a failure rather than the reserved name.
  std::filesystem::remove(outcome_->path, ignored);
  outcome_ = Failure{file_not_written(FolderKind::downloads, outcome_->folder_name)};
}

}  // namespace tormelbrook
