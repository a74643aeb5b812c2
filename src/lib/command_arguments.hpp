#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "lib/command_outcome.hpp"

namespace tormelbrook {

// One PDF crossing between the page and the shell.
struct PdfFilePayload {
  std::string name;
  std::string bytesBase64;

  bool operator==(const PdfFilePayload&) const = default;
};

// The arguments of one call as the page sent them: the JSON text of one value (as a rule an
// object of named arguments), or the note that the page sent raw bytes, which no command reads.
// Long strings may travel beside the text, each in a message of its own: the text then holds a
// placeholder, `marker` followed by the string's index, where the string stood. The text is parsed
// only when an argument is read, so a task command parses its arguments on its own thread, not the
// UI thread. A lone UTF-16 surrogate escaped in the text reads as U+FFFD.
class CommandArguments {
 public:
  static CommandArguments json(std::string text, std::vector<std::string> aside = {}, std::string marker = {});
  static CommandArguments raw_bytes();
  // Arguments of `size` bytes or more that were left where they arrived, too large to be read.
  static CommandArguments oversized(std::size_t size);

  CommandArguments();
  CommandArguments(const CommandArguments& other);
  CommandArguments& operator=(const CommandArguments& other);
  CommandArguments(CommandArguments&&) noexcept;
  CommandArguments& operator=(CommandArguments&&) noexcept;
  ~CommandArguments();

  bool is_bytes() const { return raw_bytes_; }
  // Bytes of the text and the strings beside it as they arrived, also after parsing.
  std::size_t size() const { return size_; }
  // The parsed value, the strings beside the text in their places; null for raw bytes and for text
  // that is no JSON.
  nlohmann::json& parsed();

 private:
  std::string text_;
  std::vector<std::string> aside_;
  std::string marker_;
  bool raw_bytes_ = false;
  std::size_t size_ = 0;
  std::unique_ptr<nlohmann::json> parsed_;  // once parsed
};

// The framework's own texts. Each names what failed; the page shows none of them.
std::string command_not_found_text(std::string_view command);
std::string argument_failure_text(std::string_view command, std::string_view key, std::string_view cause);
// The calling window could not be supplied: the caller is no web-view window.
std::string calling_window_failure_text(std::string_view command);

// Page arguments, read by key (matched byte for byte). A failure carries the framework's text,
// which names the key and the command and then gives the cause.
Expected<std::string> read_string_argument(CommandArguments& arguments, std::string_view command,
                                           std::string_view key);
Expected<bool> read_bool_argument(CommandArguments& arguments, std::string_view command,
                                  std::string_view key);

// `files` of `save_pdfs_to_folder`: an array whose elements are objects with `name` and
// `bytesBase64` or arrays of exactly two strings. The first failure drops what was read so far.
Expected<std::vector<PdfFilePayload>> read_pdf_file_list(CommandArguments& arguments,
                                                         std::string_view command = "save_pdfs_to_folder");
// One element of that list; the failure is the JSON reader's message alone.
Expected<PdfFilePayload> read_pdf_file_payload(nlohmann::json& value);

// The JSON reader's description of a value of the wrong kind, e.g. "invalid type: integer,
// expected a boolean". It names the kind found, never the value.
std::string wrong_kind_text(const nlohmann::json& found, std::string_view expected);

}  // namespace tormelbrook
