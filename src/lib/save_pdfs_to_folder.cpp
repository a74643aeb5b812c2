/*
 * Saves a list of PDFs sent by the page into a folder the user picks. The task command reads the
 * calling window and the file list, then on the blocking pool runs save_pdfs_to_folder, which asks
 * the picker for a folder, opens the chosen path once as a TargetFolder and hands it to
 * save_pdfs_into_folder. That loop decodes each record from Base64, cleans its name and writes it
 * under the first free numbered name; the first failure stops it, and its sentence lists the files
 * written and those not. A process-wide counter, held up by a SaveInProgress for the life of each
 * command, lets the exit path wait for saves still writing.
 */
#include "lib/save_pdfs_to_folder.hpp"

#include <limits.h>

#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "lib/download_names.hpp"
#include "lib/file_name_cleaning.hpp"
#include "lib/new_files.hpp"
#include "lib/payload_decoding.hpp"
#include "lib/system_calls.hpp"
#include "lib/unicode_text.hpp"

namespace tormelbrook {
namespace {

constexpr std::string_view PDF_ENDING = ".pdf";

// Swapping with a fresh string frees the buffer, which clear() may keep, so a large Base64 text
// leaves memory as soon as it has been decoded.
void release(std::string& text) { std::string().swap(text); }

std::string quoted_list(const std::vector<std::string>& names) {
  std::string list;
  // Joins names as German-quoted items: {"a.pdf", "b.pdf"} gives „a.pdf“, „b.pdf“.
  for (const std::string& name : names) list += (list.empty() ? "„" : ", „") + name + "“";
  return list;
}

// Which files are in the folder and which are not, then why not.
std::string partly_saved(const std::vector<std::string>& written, const std::vector<std::string>& not_written,
                         std::string_view reason) {
  std::string text;
  // When nothing was written yet, the sentence starts straight with the files not saved.
  if (!written.empty()) text += "Gespeichert: " + quoted_list(written) + ". ";
  text += "Nicht gespeichert: " + quoted_list(not_written) + ". ";
  return text + std::string(reason);
}

}  // namespace

std::string to_json(const SaveToFolderResult& result) {
  // ordered_json keeps insertion order, so the result reads e.g.
  // {"savedCount":2,"folderName":"Scans"}.
  nlohmann::ordered_json json;
  json["savedCount"] = result.savedCount;
  json["folderName"] = result.folderName;
  return json.dump();
}

std::string folder_display_name(std::string_view folder_path) {
  // The last component that is a name: trailing separators and "." components do not count.
  std::string_view rest = folder_path;
  // Example "/home/u/Scans/./": the trailing slash goes, the "." component is cut, the next slash
  // goes, and "Scans" is returned. For "/" everything is stripped, so "last" is empty and the
  // whole path is shown.
  while (!rest.empty()) {
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const std::size_t separator = rest.rfind('/');
    const std::string_view last = separator == std::string_view::npos ? rest : rest.substr(separator + 1);
    if (last == ".") {
      rest.remove_suffix(last.size());
      continue;
    }
    // An empty component, "..", or bytes that are no valid UTF-8 give no usable name; the whole
    // path is then shown with invalid bytes replaced.
    if (last.empty() || last == ".." || !is_valid_utf8(last)) break;
    return std::string(last);
  }
  return utf8_with_replacements(folder_path);
}

Expected<TargetFolder> TargetFolder::open(std::string path) {
  // Creating files is judged later, file by file. A link is followed to its target, which must be
  // a directory.
  FileDescriptor folder = system_calls::open_folder_to_reach(path);
  // errno is taken at once, before folder_display_name runs and could change it.
  const int error = errno;
  std::string name = folder_display_name(path);
  if (!folder.valid()) return Failure{folder_not_opened(FolderKind::chosen, name, error)};
  return TargetFolder(std::move(folder), std::move(path), std::move(name));
}

Expected<std::string> write_unique_pdf(const TargetFolder& folder, std::string_view file_name,
                                      std::span<const std::uint8_t> data) {
  std::string_view stem = file_name;
  // Only a lowercase ".pdf" is cut, so "report.pdf" becomes the stem "report" and comes back as
  // "report.pdf" or "report (2).pdf".
  if (stem.ends_with(PDF_ENDING)) stem.remove_suffix(PDF_ENDING.size());
  const NumberedFile file = create_numbered_file(folder.folder(), stem, PDF_ENDING);
  if (file.outcome != NumberedFile::Outcome::created) {
    return Failure{file_not_created(FolderKind::chosen, folder.name(), file.outcome, file.error)};
  }
  if (!system_calls::write_all(file.file, data)) {
    // A cut-off PDF is no copy: it goes, as a download's does.
    system_calls::remove_file_in(folder.folder(), file.name.c_str());
    return Failure{file_not_written(FolderKind::chosen, folder.name())};
  }
  const std::string& base = folder.path();
  // Avoids a doubled separator: "/media/stick/" plus "a.pdf" gives "/media/stick/a.pdf"; an empty
  // base gives the bare name.
  return base.empty() || base.back() == '/' ? base + file.name : base + "/" + file.name;
}

Expected<SaveToFolderResult> save_pdfs_into_folder(const TargetFolder& folder,
                                                  std::vector<PdfFilePayload>& files) {
  SaveToFolderResult result;
  std::vector<std::string> written;
  for (auto file = files.begin(); file != files.end(); ++file) {
    Expected<Bytes> data = decode_base64_data(file->bytesBase64);
    // Each record's Base64 text and name are released before its file is written, so at most one
    // decoded file is held besides the records still waiting.
    release(file->bytesBase64);
    std::string name = clean_pdf_file_name(file->name);
    release(file->name);
    // A decoding failure is turned into the same kind of Failure as a write failure, so both reach
    // the one error path below.
    Expected<std::string> path = data ? write_unique_pdf(folder, name, *data) : Expected<std::string>(Failure{data.error()});
    if (!path) {
      std::vector<std::string> not_written = {std::move(name)};
      // The later records are cleaned the same way, so the sentence names them as they would have
      // been saved; their data stays undecoded.
      for (auto rest = file + 1; rest != files.end(); ++rest) not_written.push_back(clean_pdf_file_name(rest->name));
      return Failure{partly_saved(written, not_written, path.error())};
    }
    // Only the name actually created, such as "x (2).pdf", goes into the list the failure sentence
    // may show.
    written.push_back(std::filesystem::path(*path).filename().string());
    ++result.savedCount;
  }
  result.folderName = folder.name();
  return result;
}

namespace {

// Shared by every thread that saves or waits; the count is only read or changed under saves_mutex.
std::mutex saves_mutex;
std::condition_variable saves_changed;
int saves_in_progress = 0;

}  // namespace

SaveInProgress::SaveInProgress() {
  std::lock_guard lock(saves_mutex);
  ++saves_in_progress;
}

SaveInProgress::~SaveInProgress() {
  {
    std::lock_guard lock(saves_mutex);
    --saves_in_progress;
  }
  // Notified after the lock is dropped, so a woken waiter does not block at once on the mutex.
  saves_changed.notify_all();
}

bool wait_for_saves_in_progress(std::chrono::milliseconds bound) {
  std::unique_lock lock(saves_mutex);
  // The predicate is checked again on each wake; the answer is its value at the end, so true only
  // when the count is zero.
  return saves_changed.wait_for(lock, bound, [] { return saves_in_progress == 0; });
}

Expected<std::optional<SaveToFolderResult>> save_pdfs_to_folder(std::vector<PdfFilePayload> files,
                                                               const FolderPicker& pick_folder) {
  // An empty list answers nothing without showing a dialog.
  if (files.empty()) return std::optional<SaveToFolderResult>();
  const std::optional<FolderChoice> choice = pick_folder();
  // The picker gives nothing only when the dialog ended abnormally (an exception in the command's
  // picker).
  if (!choice) return Failure{FOLDER_DIALOG_ENDED};
  switch (choice->kind) {
    case FolderChoice::Kind::cancelled:
      return std::optional<SaveToFolderResult>();
    case FolderChoice::Kind::failed:
      return Failure{choice->text};
    case FolderChoice::Kind::chosen:
      break;
  }
  Expected<TargetFolder> folder = TargetFolder::open(choice->text);
  if (!folder) return Failure{folder.error()};
  Expected<SaveToFolderResult> saved = save_pdfs_into_folder(*folder, files);
  if (!saved) return Failure{saved.error()};
  return std::optional<SaveToFolderResult>(std::move(*saved));
}

TaskAnswer save_pdfs_to_folder_command(TaskCall& call) {
  // Counted before any check; the continuation holds a copy of this pointer, so the count stays up
  // until the blocking work has answered.
  auto counted = std::make_shared<SaveInProgress>();
  Expected<std::shared_ptr<WebViewWindow>> window = call.calling_window();
  if (!window) return CommandOutcome::rejected(window.error());
  Expected<std::vector<PdfFilePayload>> files = read_pdf_file_list(call.invocation.arguments);
  if (!files) return CommandOutcome::rejected(files.error());
  if (files->empty()) return CommandOutcome::null();

  std::optional<OwnerWindow> owner;
  // Without a native handle the dialog is shown without an owner window.
  if (void* native = (*window)->native_handle()) owner = OwnerWindow{native};
  // The dialog waits on the user and the writing on the disk: both on the blocking pool, so the
  // worker goes free for the other commands at once.
  return call.continue_blocking([counted, owner, make_dialog = call.app.platform().folder_dialog,
                                 files = std::make_shared<std::vector<PdfFilePayload>>(std::move(*files))] {
    const auto pick_folder = [&]() -> std::optional<FolderChoice> {
      try {
        // The platform's dialog factory may be empty; that and a factory giving null both end as a
        // failed choice with FOLDER_DIALOG_NOT_PREPARED.
        std::unique_ptr<FolderDialogBackend> dialog = make_dialog ? make_dialog() : nullptr;
        if (!dialog) return FolderChoice::failed(FOLDER_DIALOG_NOT_PREPARED);
        return pick_target_folder(*dialog, owner);
      } catch (...) {
        return std::nullopt;  // the dialog ended abnormally
      }
    };
    Expected<std::optional<SaveToFolderResult>> saved = save_pdfs_to_folder(std::move(*files), pick_folder);
    if (!saved) return CommandOutcome::rejected(saved.error());
    // A cancelled dialog answers null, as an empty list does.
    if (!*saved) return CommandOutcome::null();
    return CommandOutcome::resolved(to_json(**saved));
  });
}

}  // namespace tormelbrook
