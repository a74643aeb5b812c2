#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tormelbrook {

// Why a file named on the command line is not handed to the page; the page names each with it.
enum class SkipReason { not_pdf, missing, folder, not_a_file, empty, too_large, too_many, unreadable, no_room };

// The record's value for the reason: "not-pdf", "missing", "folder", "not-a-file", "empty",
// "too-large", "too-many", "unreadable" or "no-room" (the answer had no room left for it).
std::string_view skip_reason_text(SkipReason reason);

struct SkippedStartupFile {
  std::string name;  // as the page shows it: the last path component, as valid UTF-8
  SkipReason reason;

  bool operator==(const SkippedStartupFile&) const = default;
};

// The PDF paths named on the command line, unchanged, and the files left out, until the page
// takes them.
struct StartupPdfs {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
  std::vector<SkippedStartupFile> skipped;
};

inline constexpr std::size_t MOST_STARTUP_PDFS = 20;
inline constexpr std::uint64_t LARGEST_STARTUP_PDF = 104857600;  // 100 MiB

struct StartupArguments {
  std::vector<std::filesystem::path> paths;
  std::vector<SkippedStartupFile> skipped;  // in command-line order; switches are not files
};

// Keeps the paths of up to 20 arguments (after the program path) that are not switches, end in
// ".pdf" in any letter case and name a file of 1 byte to 100 MiB, and notes every other argument
// that is not a switch with its reason. Arguments after the twentieth PDF are not looked at.
// `switch_characters` are the first characters that mark a switch on this platform.
StartupArguments collect_startup_arguments(const std::vector<std::string>& arguments,
                                           std::string_view switch_characters);

// The kept paths of the above alone.
std::vector<std::filesystem::path> collect_startup_pdfs(const std::vector<std::string>& arguments,
                                                        std::string_view switch_characters);

// Upper bound of the answer of `take_startup_pdfs` in bytes of JSON text: the web view holds it
// as one string and the machine holds several copies of it while it crosses.
struct StartupPdfBudget {
  std::uint64_t max_answer_bytes;
};
// How much more memory the program (window and web view together) takes at its peak while an
// answer crosses to the page than the answer's own size: measured with seven files of 100 MiB.
inline constexpr std::uint64_t STARTUP_ANSWER_PEAK_FACTOR = 6;
// The budget for this machine: at most 1 GiB, and no more than keeps the peak of the hand-over
// within a quarter of the available memory.
StartupPdfBudget startup_pdf_budget(std::uint64_t available_memory_bytes);

// Empties `pdfs` and answers what it held; a second call answers nothing.
StartupArguments take_startup_pdf_paths(StartupPdfs& pdfs);

// Reads the files and answers the JSON array of their `PdfFilePayload` records, in order. Never
// fails. Every file left out is named with a record of its own, so that the page can say what it
// did not open and why: {"name":"…","skipped":"<reason>"}, first those of `taken.skipped`, then
// those that could not be read now, are no longer files of 1 byte to 100 MiB, or would push the
// answer over the budget ("no-room").
std::string startup_pdfs_answer(const StartupArguments& taken, StartupPdfBudget budget);

// Both of the above: the command `take_startup_pdfs`.
std::string take_startup_pdfs(StartupPdfs& pdfs, StartupPdfBudget budget);

// The name a start-up file is handed over with: the last path component, or "Dokument.pdf" when
// that is no valid UTF-8 (or empty).
std::string startup_pdf_name(const std::filesystem::path& path);

// The name a file left out is named with: the last path component (the whole argument when that
// is empty), malformed UTF-8 replaced.
std::string skipped_file_name(std::string_view argument);

}  // namespace tormelbrook
