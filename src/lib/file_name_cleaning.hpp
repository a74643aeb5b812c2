#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tormelbrook {

inline constexpr std::size_t CLEAN_NAME_MAX_CHARACTERS = 140;

// Turns a name suggested by the page into a plain file name ending in ".pdf": the last path
// segment, characters Windows forbids and control characters replaced by "_", white space and
// dots trimmed, at most 140 characters, "Dokument" for nothing, device names made harmless.
// Works on Unicode scalar values; a malformed UTF-8 sequence counts as U+FFFD.
std::string clean_pdf_file_name(std::string_view name);

// Removes white space, then dots, then white space from both ends of `text`, as the cleaning
// does; white space is the Unicode White_Space property.
std::u32string trim_name_ends(std::u32string text);

}  // namespace tormelbrook
