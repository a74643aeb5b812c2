#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tormelbrook {

inline constexpr std::size_t CLEAN_NAME_MAX_CHARACTERS = 140;

// Turns a name suggested by the page into a plain file name ending in ".pdf": the last path
// segment, characters Windows forbids, control characters and directional overrides replaced by
// "_", white space and dots trimmed, at most 140 characters, "Dokument" for nothing, device names
// made harmless.
// Works on Unicode scalar values; a malformed UTF-8 sequence counts as U+FFFD.
std::string clean_pdf_file_name(std::string_view name);

// Removes white space and dots from both ends of `text` until neither is left there, so a name
// never starts with a dot; white space is the Unicode White_Space property.
std::u32string trim_name_ends(std::u32string text);

}  // namespace tormelbrook
