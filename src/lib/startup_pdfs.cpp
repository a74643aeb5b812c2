#include "lib/startup_pdfs.hpp"

#include <algorithm>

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

// The rest of the record of a file left out because the answer could not hold it.
constexpr std::string_view TOO_LARGE_RECORD_REST = ",\"tooLarge\":true}";

// What one record adds to the JSON answer: the encoded bytes plus the escaped name and framing.
std::uint64_t record_cost(const std::string& name, std::uint64_t size) {
  return base64_length(size) + nlohmann::json(name).dump().size() + 32;
}

}  // namespace

std::vector<std::filesystem::path> collect_startup_pdfs(const std::vector<std::string>& arguments,
                                                        std::string_view switch_characters) {
  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (paths.size() == MOST_STARTUP_PDFS) break;
    const std::string& argument = arguments[i];
    if (!argument.empty() && is_valid_utf8(argument) && switch_characters.find(argument[0]) != std::string_view::npos) {
      continue;
    }
    auto extension = extension_of(last_component(argument));
    if (!extension || !equals_ignoring_ascii_case(*extension, "pdf")) continue;
    auto size = regular_file_size(argument);
    if (!size || *size == 0 || *size > LARGEST_STARTUP_PDF) continue;
    paths.emplace_back(argument);
  }
  return paths;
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

std::vector<std::filesystem::path> take_startup_pdf_paths(StartupPdfs& pdfs) {
  std::vector<std::filesystem::path> paths;
  std::lock_guard lock(pdfs.mutex);
  paths.swap(pdfs.paths);
  return paths;
}

std::string startup_pdfs_answer(const std::vector<std::filesystem::path>& paths, StartupPdfBudget budget) {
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
  for (const auto& path : paths) {
    std::string name = startup_pdf_name(path);
    // Skip before reading what could not fit anyway.
    auto size = regular_file_size(path);
    if (!size || *size == 0 || *size > LARGEST_STARTUP_PDF) continue;
    if (spent + record_cost(name, *size) > budget.max_answer_bytes) {
      spent += append_record(name, TOO_LARGE_RECORD_REST);
      continue;
    }
    auto bytes = read_regular_file(path, LARGEST_STARTUP_PDF);
    if (!bytes || bytes->empty() || bytes->size() > LARGEST_STARTUP_PDF) continue;
    std::uint64_t cost = record_cost(name, bytes->size());
    if (spent + cost > budget.max_answer_bytes) {
      spent += append_record(name, TOO_LARGE_RECORD_REST);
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
