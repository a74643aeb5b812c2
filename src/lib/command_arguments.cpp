/*
 * Turns the page's argument text into a JSON value on first demand and reads typed arguments from
 * it. CommandArguments keeps the raw text and the strings sent beside it until parsed() is called.
 * parsed() rewrites lone surrogate escapes, parses while a callback swaps each placeholder back
 * for its string, then caches the value and frees the text. The readers go through find_argument
 * and then check the kind, so each refusal names the key, the command and the kind found, never
 * the value.
 */
#include "lib/command_arguments.hpp"

#include <nlohmann/json.hpp>

namespace tormelbrook {

using nlohmann::json;

namespace {

// The expected-type wording of the payload messages: the plain form for a value of the wrong kind,
// the second form for an array that is too short.
constexpr std::string_view PAYLOAD_STRUCT = "struct PdfFilePayload";
constexpr std::string_view PAYLOAD_STRUCT_WITH_LENGTH = "struct PdfFilePayload with 2 elements";

// The kind of a value, never its text: a refusal reaches the page, and an argument may hold what
// the page must not read back.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer";
    case json::value_t::number_float: return "floating point";
    case json::value_t::string: return "string";
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "unknown value";
  }
}

std::string missing_field_text(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

std::string invalid_length_text(std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(PAYLOAD_STRUCT_WITH_LENGTH);
}

// Finds the value under `key`, or says why there is none.
Expected<json*> find_argument(CommandArguments& arguments, std::string_view command, std::string_view key) {
  if (arguments.is_bytes()) {
    return Failure{argument_failure_text(command, key, "the arguments are raw bytes, not a JSON object")};
  }
  json& parsed = arguments.parsed();
  auto found = parsed.find(key);  // end() for anything but an object
  // Also reached when the text was no JSON or was not an object, since parsed() then holds null or
  // another kind.
  if (found == parsed.end()) {
    return Failure{argument_failure_text(
        command, key, "command " + std::string(command) + " missing required key " + std::string(key))};
  }
  return &*found;
}

// Reads four hex digits starting at `at`, in either case: "00e9" gives 0xE9 and "D83D" gives
// 0xD83D. Fewer than four characters left, or any other character, gives nothing; OR-ing 0x20
// lowercases an ASCII letter, so 'E' and 'e' both match.
std::optional<char32_t> hex_unit(std::string_view text, std::size_t at) {
  if (text.size() - at < 4) return std::nullopt;
  char32_t unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (c >= '0' && c <= '9') {
      unit |= static_cast<char32_t>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      unit |= static_cast<char32_t>((c | 0x20) - 'a' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The page's JSON.stringify writes a lone UTF-16 surrogate (a name cut in the middle of an emoji)
// as an escape the JSON reader refuses, which would fail the whole call. Each becomes U+FFFD in
// place: the escape keeps its six characters. Backslashes only occur inside strings in JSON.
void replace_lone_surrogate_escapes(std::string& text) {
  for (std::size_t at = text.find('\\'); at != std::string::npos && at + 1 < text.size();
       at = text.find('\\', at)) {
    if (text[at + 1] != 'u') {
      at += 2;  // any other escape, an escaped backslash too
      continue;
    }
    const std::optional<char32_t> unit = hex_unit(text, at + 2);
    if (!unit) {
      at += 2;  // not an escape the reader accepts anyway
      continue;
    }
    if (is_high_surrogate(*unit) && text.compare(at + 6, 2, "\\u") == 0) {
      const std::optional<char32_t> next = hex_unit(text, at + 8);
      if (next && is_low_surrogate(*next)) {
        at += 12;
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) text.replace(at + 2, 4, "FFFD");
    at += 6;
  }
}

}  // namespace

CommandArguments::CommandArguments() = default;
// Deep-copies the parsed value, so strings a reader moves out of the copy stay in the original.
CommandArguments::CommandArguments(const CommandArguments& other)
    : text_(other.text_),
      aside_(other.aside_),
      marker_(other.marker_),
      raw_bytes_(other.raw_bytes_),
      size_(other.size_),
      parsed_(other.parsed_ ? std::make_unique<nlohmann::json>(*other.parsed_) : nullptr) {}
CommandArguments& CommandArguments::operator=(const CommandArguments& other) {
  if (this != &other) *this = CommandArguments(other);
  return *this;
}
CommandArguments::CommandArguments(CommandArguments&&) noexcept = default;
CommandArguments& CommandArguments::operator=(CommandArguments&&) noexcept = default;
CommandArguments::~CommandArguments() = default;

CommandArguments CommandArguments::json(std::string text, std::vector<std::string> aside, std::string marker) {
  CommandArguments arguments;
  // The size is counted before the strings are moved and covers the text and every string beside
  // it, as size() promises after parsing too.
  arguments.size_ = text.size();
  for (const std::string& string : aside) arguments.size_ += string.size();
  arguments.text_ = std::move(text);
  arguments.aside_ = std::move(aside);
  arguments.marker_ = std::move(marker);
  return arguments;
}

CommandArguments CommandArguments::raw_bytes() {
  CommandArguments arguments;
  arguments.raw_bytes_ = true;
  return arguments;
}

// Holds no text, so parsed() yields null and every reader reports its key as missing.
CommandArguments CommandArguments::oversized(std::size_t size) {
  CommandArguments arguments;
  arguments.size_ = size;
  return arguments;
}

nlohmann::json& CommandArguments::parsed() {
  // Parsing happens once; later calls return the cached value, including any strings a reader has
  // already moved out of it.
  if (parsed_) return *parsed_;
  if (raw_bytes_) return *(parsed_ = std::make_unique<nlohmann::json>());
  // Must run before parsing: the parser would reject a lone surrogate, and the whole value would
  // turn to null.
  replace_lone_surrogate_escapes(text_);
  // Each placeholder takes its string's place as it is parsed; the string is moved, not copied.
  const auto put_aside_strings_back = [this](int, nlohmann::json::parse_event_t event, nlohmann::json& value) {
    if (event != nlohmann::json::parse_event_t::value || aside_.empty() || !value.is_string()) return true;
    std::string& text = value.get_ref<std::string&>();
    // Only the marker followed by one to nine digits is a placeholder: with marker "@", "@12"
    // names index 12, while "@" or "@1x" stay as written. Nine digits cannot overflow the index.
    if (!text.starts_with(marker_) || text.size() == marker_.size() || text.size() > marker_.size() + 9) return true;
    std::size_t index = 0;
    for (std::size_t at = marker_.size(); at < text.size(); ++at) {
      if (text[at] < '0' || text[at] > '9') return true;
      index = index * 10 + static_cast<std::size_t>(text[at] - '0');
    }
    // An index past the list leaves the placeholder text in place; the swap hands the string over
    // without copying it.
    if (index < aside_.size()) text.swap(aside_[index]);
    return true;
  };
  // The callback always returns true, so nothing is dropped. With exceptions off, malformed text
  // yields a discarded value, which is then replaced by null.
  parsed_ = std::make_unique<nlohmann::json>(nlohmann::json::parse(text_, put_aside_strings_back, false));
  if (parsed_->is_discarded()) *parsed_ = nlohmann::json();
  std::string().swap(text_);  // the parsed value is all that is needed from here on
  std::vector<std::string>().swap(aside_);
  return *parsed_;
}

std::string command_not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string argument_failure_text(std::string_view command, std::string_view key, std::string_view cause) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

std::string calling_window_failure_text(std::string_view command) {
  return argument_failure_text(command, "window", "the calling web view is not the web view of a window");
}

std::string wrong_kind_text(const json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

Expected<std::string> read_string_argument(CommandArguments& arguments, std::string_view command,
                                           std::string_view key) {
  auto value = find_argument(arguments, command, key);
  if (!value) return Failure{value.error()};
  if (!(*value)->is_string()) {
    return Failure{argument_failure_text(command, key, wrong_kind_text(**value, "a string"))};
  }
  return (*value)->get<std::string>();
}

Expected<bool> read_bool_argument(CommandArguments& arguments, std::string_view command, std::string_view key) {
  auto value = find_argument(arguments, command, key);
  if (!value) return Failure{value.error()};
  if (!(*value)->is_boolean()) {
    return Failure{argument_failure_text(command, key, wrong_kind_text(**value, "a boolean"))};
  }
  return (*value)->get<bool>();
}

// Strings are moved out of `value`, so the caller's JSON is changed by a successful read.
Expected<PdfFilePayload> read_pdf_file_payload(json& value) {
  if (value.is_object()) {
    std::optional<std::string> name;
    std::optional<std::string> bytes;
    // Keys other than `name` and `bytesBase64` are ignored. Either of those two of the wrong kind
    // fails at once, before a missing one is reported.
    for (auto& [key, member] : value.items()) {
      if (key == "name" || key == "bytesBase64") {
        if (!member.is_string()) return Failure{wrong_kind_text(member, "a string")};
        (key == "name" ? name : bytes) = std::move(member.get_ref<std::string&>());
      }
    }
    if (!name) return Failure{missing_field_text("name")};
    if (!bytes) return Failure{missing_field_text("bytesBase64")};
    return PdfFilePayload{std::move(*name), std::move(*bytes)};
  }
  if (value.is_array()) {
    // Checks go element by element, so ["a"] gives "invalid length 1" while [5] gives "invalid
    // type: integer, expected a string".
    if (value.empty()) return Failure{invalid_length_text(0)};
    if (!value[0].is_string()) return Failure{wrong_kind_text(value[0], "a string")};
    if (value.size() == 1) return Failure{invalid_length_text(1)};
    if (!value[1].is_string()) return Failure{wrong_kind_text(value[1], "a string")};
    if (value.size() > 2) {
      return Failure{"invalid length " + std::to_string(value.size()) + ", expected fewer elements in array"};
    }
    return PdfFilePayload{std::move(value[0].get_ref<std::string&>()), std::move(value[1].get_ref<std::string&>())};
  }
  return Failure{wrong_kind_text(value, PAYLOAD_STRUCT)};
}

Expected<std::vector<PdfFilePayload>> read_pdf_file_list(CommandArguments& arguments, std::string_view command) {
  constexpr std::string_view key = "files";
  auto value = find_argument(arguments, command, key);
  if (!value) return Failure{value.error()};
  json& files = **value;
  if (!files.is_array()) return Failure{argument_failure_text(command, key, wrong_kind_text(files, "a sequence"))};
  std::vector<PdfFilePayload> list;
  list.reserve(files.size());
  for (auto& element : files) {
    auto payload = read_pdf_file_payload(element);
    // The element's cause is wrapped with the key and command, e.g. "invalid args `files` for
    // command `save_pdfs_to_folder`: missing field `name`".
    if (!payload) return Failure{argument_failure_text(command, key, payload.error())};
    list.push_back(std::move(*payload));
  }
  return list;
}

}  // namespace tormelbrook
