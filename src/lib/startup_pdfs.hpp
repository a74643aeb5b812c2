#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace tormelbrook {

// The PDF paths named on the command line, unchanged, until the page takes them.
struct StartupPdfs {
  std::mutex mutex;
  std::vector<std::filesystem::path> paths;
};

inline constexpr std::size_t MOST_STARTUP_PDFS = 20;
inline constexpr std::uint64_t LARGEST_STARTUP_PDF = 104857600;  // 100 MiB

// Keeps the paths of up to 20 arguments (after the program path) that are not switches, end in
// ".pdf" in any letter case and name a file of 1 byte to 100 MiB. `switch_characters` are the
// first characters that mark a switch on this platform.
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
std::vector<std::filesystem::path> take_startup_pdf_paths(StartupPdfs& pdfs);

// Reads the files and answers the JSON array of their `PdfFilePayload` records, in order. Never
// fails: unreadable, empty, too large or non-regular files are left out in silence. A file that
// would push the answer over the budget is left out too, and named with a record of its own so
// that the page can say what it did not open: {"name":"…","tooLarge":true}.
std::string startup_pdfs_answer(const std::vector<std::filesystem::path>& paths, StartupPdfBudget budget);

// Both of the above: the command `take_startup_pdfs`.
std::string take_startup_pdfs(StartupPdfs& pdfs, StartupPdfBudget budget);

// The name a start-up file is handed over with: the last path component, or "Dokument.pdf" when
// that is no valid UTF-8 (or empty).
std::string startup_pdf_name(const std::filesystem::path& path);

}  // namespace tormelbrook
