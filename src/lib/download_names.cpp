#include "lib/download_names.hpp"

#include <cerrno>

#include <nlohmann/json.hpp>

#include "lib/new_files.hpp"
#include "lib/save_pdfs_to_folder.hpp"
#include "lib/system_calls.hpp"
#include "lib/unicode_text.hpp"

namespace tormelbrook {

namespace {

std::string in_quotes(std::string_view folder_name) { return "„" + std::string(folder_name) + "“"; }

std::string not_created(std::string_view folder_name, int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return "Im Download-Ordner " + in_quotes(folder_name) + " fehlen Schreibrechte.";
    case ENOSPC:
    case EDQUOT:
      return "Im Download-Ordner " + in_quotes(folder_name) + " reicht der Speicherplatz nicht aus.";
    case EEXIST:
      return "Im Download-Ordner " + in_quotes(folder_name) + " gibt es bereits zu viele Kopien mit diesem Namen.";
    default:
      return "Im Download-Ordner " + in_quotes(folder_name) + " konnte keine neue Datei angelegt werden.";
  }
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
  std::string name;
  for (char c : suggested) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  }
  if (name.empty() || name == "." || name == "..") return "Download";
  return name;
}

Expected<ReservedDownload> reserve_download_file(const std::filesystem::path& folder, std::string_view name) {
  const std::string folder_name = folder_display_name(folder.native());
  const FileDescriptor folder_fd = system_calls::open_folder_to_reach(folder);
  if (!folder_fd.valid()) {
    if (errno == EACCES || errno == EPERM) {
      return Failure{"Auf den Download-Ordner " + in_quotes(folder_name) + " besteht kein Zugriff."};
    }
    return Failure{"Der Download-Ordner " + in_quotes(folder_name) + " ist nicht vorhanden."};
  }
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  const NumberedFile file = create_numbered_file(folder_fd, name.substr(0, dot), name.substr(dot));
  if (file.outcome != NumberedFile::Outcome::created) return Failure{not_created(folder_name, file.error)};
  return ReservedDownload{folder / file.name, file.name, folder_name};
}

std::string download_not_written(std::string_view folder_name) {
  return "Die Datei konnte im Download-Ordner " + in_quotes(folder_name) +
         " nicht vollständig geschrieben werden; vielleicht reicht der Speicherplatz nicht aus.";
}

std::string download_ended_script(std::string_view url, const Expected<ReservedDownload>& outcome) {
  nlohmann::ordered_json detail;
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

std::optional<std::filesystem::path> DownloadCourse::destination(const std::filesystem::path& folder,
                                                                  std::string_view suggested_name) {
  outcome_ = reserve_download_file(folder, download_file_name(suggested_name));
  if (!outcome_) return std::nullopt;
  return outcome_->path;
}

void DownloadCourse::failed() {
  if (!outcome_) return;  // refused before it began: the reason stands
  std::error_code ignored;
  std::filesystem::remove(outcome_->path, ignored);
  outcome_ = Failure{download_not_written(outcome_->folder_name)};
}

}  // namespace tormelbrook
