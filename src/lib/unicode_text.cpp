/*
 * Decodes and encodes UTF-8 by Unicode scalar values. The decoder `next_utf8_scalar` is the base
 * for validating text, converting it to scalars and replacing malformed bytes with U+FFFD.
 * `append_utf8` is the encoder, and it does no range checks. White-space tests and ASCII-only case
 * folding round it out.
 */
#include "lib/unicode_text.hpp"

#include <algorithm>

namespace tormelbrook {

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020:
    case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000:
      return true;
    default:
      // The 11 code points U+2000 to U+200A, with the 14 listed above, make the 25 White_Space
      // code points.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::optional<char32_t> next_utf8_scalar(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The caller must keep `pos` below `text.size()`; every loop here does.
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length;
  char32_t value;
  char32_t smallest;
  // The lead byte fixes the sequence length and its payload bits. For example, C3 A9 gives (0x03
  // << 6) | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  // A sequence cut off by the end of the text fails without reading past it.
  if (text.size() - pos < length) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      // Each failure moves `pos` by one byte only, so the next byte is tried as a lead of its own.
      ++pos;
      return std::nullopt;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // `smallest` rejects overlong forms. For example, C0 80 decodes to 0, which is below 0x80, so it
  // fails.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return value;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!next_utf8_scalar(text, pos)) return false;
  }
  return true;
}

// `c` must be a scalar value; surrogates and values above U+10FFFF are encoded blindly.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

std::u32string utf8_to_scalars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  // Each byte that fails to decode adds its own U+FFFD.
  for (std::size_t pos = 0; pos < text.size();) out += next_utf8_scalar(text, pos).value_or(U'\uFFFD');
  return out;
}

std::string scalars_to_utf8(std::u32string_view scalars) {
  std::string out;
  // Four bytes is the longest encoding of one scalar, so the string is never reallocated.
  out.reserve(scalars.size() * 4);
  for (char32_t c : scalars) append_utf8(out, c);
  return out;
}

std::string utf8_with_replacements(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    // Valid sequences are copied byte for byte. A truncated E2 82 at the end gives two U+FFFD, one
    // per byte, because each failure advances one byte.
    if (next_utf8_scalar(text, pos)) {
      out.append(text.substr(start, pos - start));
    } else {
      append_utf8(out, 0xFFFD);
    }
  }
  return out;
}

}  // namespace tormelbrook
