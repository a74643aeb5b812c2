#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text rules of the program's own: characters are Unicode scalar values, white space is the
// Unicode White_Space property. Text crosses the bridge as UTF-8.
namespace tormelbrook {

// The 25 code points with the Unicode White_Space property (stable since Unicode 6.3).
bool is_unicode_white_space(char32_t c);

// The next scalar value of `text` from byte `pos` on; `pos` moves past it. A malformed or
// overlong sequence, a surrogate or a value above U+10FFFF gives nothing and moves `pos` by one.
std::optional<char32_t> next_utf8_scalar(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// `text` with every malformed sequence replaced by U+FFFD.
std::string utf8_with_replacements(std::string_view text);

void append_utf8(std::string& out, char32_t c);

// Equal when only the case of ASCII letters differs, as in file extensions and header names.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// `text` as scalar values, every malformed sequence as U+FFFD, and back.
std::u32string utf8_to_scalars(std::string_view text);
std::string scalars_to_utf8(std::u32string_view scalars);

}  // namespace tormelbrook
