#include "lib/startup_pdfs.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <nlohmann/json.hpp>

#include "lib/base64_encoding.hpp"
#include "lib/file_reading.hpp"
#include "lib/unicode_text.hpp"

namespace tormelbrook {

namespace {

// The last path component; "/" and "\" both separate components.
std::string_view last_component(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// The part after the last ".", where a component whose only "." is its first character, and
// "..", have none.
std::optional<std::string_view> extension_of(std::string_view component) {
  if (component == "..") return std::nullopt;
  std::size_t dot = component.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return component.substr(dot + 1);
}

// What keeps `path` from being handed over now, or nothing; then `size` holds its size.
std::optional<SkipReason> file_problem(const std::filesystem::path& path, std::uint64_t& size) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? SkipReason::missing : SkipReason::unreadable;
  }
  if (S_ISDIR(info.st_mode)) return SkipReason::folder;
  if (!S_ISREG(info.st_mode)) return SkipReason::not_a_file;
  if (info.st_size == 0) return SkipReason::empty;
  if (static_cast<std::uint64_t>(info.st_size) > LARGEST_STARTUP_PDF) return SkipReason::too_large;
  size = static_cast<std::uint64_t>(info.st_size);
  return std::nullopt;
}

// The rest of the record of a file left out, after its name.
std::string skipped_record_rest(SkipReason reason) {
  return ",\"skipped\":\"" + std::string(skip_reason_text(reason)) + "\"}";
}

// What one record adds to the JSON answer: the encoded bytes plus the escaped name and framing.
std::uint64_t record_cost(const std::string& name, std::uint64_t size) {
  return base64_length(size) + nlohmann::json(name).dump().size() + 32;
}

}  // namespace

std::string_view skip_reason_text(SkipReason reason) {
  switch (reason) {
    case SkipReason::not_pdf: return "not-pdf";
    case SkipReason::missing: return "missing";
    case SkipReason::folder: return "folder";
    case SkipReason::not_a_file: return "not-a-file";
    case SkipReason::empty: return "empty";
    case SkipReason::too_large: return "too-large";
    case SkipReason::too_many: return "too-many";
    case SkipReason::unreadable: return "unreadable";
    case SkipReason::no_room: return "no-room";
  }
  return "unreadable";
}

std::string skipped_file_name(std::string_view argument) {
  std::string_view name = last_component(argument);
  return utf8_with_replacements(name.empty() ? argument : name);
}

StartupArguments collect_startup_arguments(const std::vector<std::string>& arguments,
                                           std::string_view switch_characters) {
  StartupArguments collected;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A switch, or nothing at all, names no file.
    if (argument.empty() || (is_valid_utf8(argument) && switch_characters.find(argument[0]) != std::string_view::npos)) {
      continue;
    }
    const auto skip = [&](SkipReason reason) { collected.skipped.push_back({skipped_file_name(argument), reason}); };
    // Named, but not looked at: a FIFO there must not hold up the start.
    if (collected.paths.size() == MOST_STARTUP_PDFS) {
      skip(SkipReason::too_many);
      continue;
    }
    auto extension = extension_of(last_component(argument));
    if (!extension || !equals_ignoring_ascii_case(*extension, "pdf")) {
      skip(SkipReason::not_pdf);
      continue;
    }
    std::uint64_t size = 0;
    if (auto problem = file_problem(argument, size)) {
      skip(*problem);
      continue;
    }
    collected.paths.emplace_back(argument);
  }
  return collected;
}

std::vector<std::filesystem::path> collect_startup_pdfs(const std::vector<std::string>& arguments,
                                                        std::string_view switch_characters) {
  return collect_startup_arguments(arguments, switch_characters).paths;
}

std::string startup_pdf_name(const std::filesystem::path& path) {
  std::string_view name = last_component(path.native());
  if (name.empty() || !is_valid_utf8(name)) return "Dokument.pdf";
  return std::string(name);
}

StartupPdfBudget startup_pdf_budget(std::uint64_t available_memory_bytes) {
  return StartupPdfBudget{
      std::min<std::uint64_t>(1ULL << 30, available_memory_bytes / 4 / STARTUP_ANSWER_PEAK_FACTOR)};
}

StartupArguments take_startup_pdf_paths(StartupPdfs& pdfs) {
  StartupArguments taken;
  std::lock_guard lock(pdfs.mutex);
  taken.paths.swap(pdfs.paths);
  taken.skipped.swap(pdfs.skipped);
  return taken;
}

std::string startup_pdfs_answer(const StartupArguments& taken, StartupPdfBudget budget) {
  const std::vector<std::filesystem::path>& paths = taken.paths;
  // Sized once from the files' lengths, so that appending a file never moves the ones before it.
  std::uint64_t expected = 2;
  for (const auto& path : paths) {
    auto size = regular_file_size(path);
    if (size && *size <= LARGEST_STARTUP_PDF) expected += record_cost(startup_pdf_name(path), *size);
  }
  std::string answer;
  answer.reserve(static_cast<std::size_t>(std::min(expected, budget.max_answer_bytes)));
  answer += '[';
  std::uint64_t spent = 2;
  // Answers how many bytes it added.
  const auto append_record = [&](const std::string& name, std::string_view rest) -> std::uint64_t {
    const std::size_t before = answer.size();
    if (answer.size() > 1) answer += ',';
    answer += "{\"name\":";
    answer += nlohmann::json(name).dump();
    answer += rest;
    return answer.size() - before;
  };
  for (const SkippedStartupFile& skipped : taken.skipped) {
    spent += append_record(skipped.name, skipped_record_rest(skipped.reason));
  }
  for (const auto& path : paths) {
    std::string name = startup_pdf_name(path);
    const auto skip = [&](SkipReason reason) { spent += append_record(name, skipped_record_rest(reason)); };
    // The file may have changed since the start; skip before reading what could not fit anyway.
    std::uint64_t size = 0;
    if (auto problem = file_problem(path, size)) {
      skip(*problem);
      continue;
    }
    if (spent + record_cost(name, size) > budget.max_answer_bytes) {
      skip(SkipReason::no_room);
      continue;
    }
    auto bytes = read_regular_file(path, LARGEST_STARTUP_PDF);
    if (!bytes) {
      skip(SkipReason::unreadable);
      continue;
    }
    if (bytes->empty() || bytes->size() > LARGEST_STARTUP_PDF) {
      skip(bytes->empty() ? SkipReason::empty : SkipReason::too_large);
      continue;
    }
    std::uint64_t cost = record_cost(name, bytes->size());
    if (spent + cost > budget.max_answer_bytes) {
      skip(SkipReason::no_room);
      continue;
    }
    // Encoded straight into the answer rather than through a JSON value; its alphabet needs no
    // escaping.
    append_record(name, ",\"bytesBase64\":\"");
    append_base64(*bytes, answer);
    Bytes().swap(*bytes);  // the bytes go before the next file is read
    answer += "\"}";
    spent += cost;
  }
  answer += ']';
  return answer;
}

std::string take_startup_pdfs(StartupPdfs& pdfs, StartupPdfBudget budget) {
  return startup_pdfs_answer(take_startup_pdf_paths(pdfs), budget);
}

}  // namespace tormelbrook
