#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tormelbrook {

// The characters no file name the program writes keeps: every control character (C0, DEL, C1),
// the line and paragraph separators, and the directional formatting characters, with which
// "\u202Egnp.pdf" shows as "fdp.png". A line break in a download's name is also refused by the
// HTTP layer that carries the download.
bool is_name_control_character(char32_t c);

// `name` with each of those characters replaced by "_"; a malformed UTF-8 sequence counts as
// U+FFFD.
std::string replace_name_control_characters(std::string_view name);

// Turns a name suggested by the page into a plain file name ending in ".pdf": the last path
// segment, characters Windows forbids and the characters above replaced by "_", white space and
// dots trimmed, "Dokument" for nothing, device names made harmless. The length is left to the
// file's creation, which shortens the middle of a name too long for the file system and so keeps
// the end that tells parts apart.
// Works on Unicode scalar values; a malformed UTF-8 sequence counts as U+FFFD.
std::string clean_pdf_file_name(std::string_view name);

// Removes white space and dots from both ends of `text` until neither is left there, so a name
// never starts with a dot; white space is the Unicode White_Space property.
std::u32string trim_name_ends(std::u32string text);

}  // namespace tormelbrook
