/*
 * Cleans names for files the program writes. It decodes UTF-8 to scalars, replaces control,
 * directional and Windows-forbidden characters with "_", trims blanks and dots, and guards against
 * Windows device names. clean_pdf_file_name runs all these steps in order and re-appends ".pdf",
 * while replace_name_control_characters only does the replacement.
 */
#include "lib/file_name_cleaning.hpp"

#include <algorithm>
#include <array>

#include "lib/unicode_text.hpp"

namespace tormelbrook {
namespace {

// The directional formatting characters (Unicode's Bidi_Control): U+202E alone makes
// "\u202Egnp.pdf" show as "fdp.png".
bool is_bidi_control(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// What Windows forbids in names.
bool is_forbidden_on_windows(char32_t c) {
  return c == U'"' || c == U'*' || c == U'/' || c == U':' || c == U'<' || c == U'>' || c == U'?' || c == U'\\' ||
         c == U'|';
}

bool is_replaced(char32_t c) { return is_name_control_character(c) || is_forbidden_on_windows(c); }

template <class Predicate>
void trim_both(std::u32string& text, Predicate predicate) {
  const auto first = std::find_if_not(text.begin(), text.end(), predicate);
  // The reverse search stops at first, so a text that matches entirely gives last == first and
  // becomes empty instead of an inverted range.
  const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), predicate).base();
  text = std::u32string(first, last);
}

char32_t ascii_upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c; }

bool is_device_name(const std::u32string& base) {
  static constexpr std::array<std::string_view, 22> DEVICES = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // Every device name has at most four ASCII letters, so a longer or non-ASCII base is never one;
  // "nul" matches after upper-casing.
  if (base.size() > 4 || std::any_of(base.begin(), base.end(), [](char32_t c) { return c > 0x7F; })) {
    return false;
  }
  std::string upper;
  for (char32_t c : base) upper += static_cast<char>(ascii_upper(c));
  return std::find(DEVICES.begin(), DEVICES.end(), upper) != DEVICES.end();
}

}  // namespace

bool is_name_control_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || is_bidi_control(c);
}

std::string replace_name_control_characters(std::string_view name) {
  std::u32string scalars = utf8_to_scalars(name);
  std::replace_if(scalars.begin(), scalars.end(), is_name_control_character, U'_');
  return scalars_to_utf8(scalars);
}

std::u32string trim_name_ends(std::u32string text) {
  // Until nothing changes: " . . x" must not keep a leading dot, which hides a file on Linux.
  for (std::size_t before = text.size() + 1; text.size() != before;) {
    before = text.size();
    trim_both(text, is_unicode_white_space);
    trim_both(text, [](char32_t c) { return c == U'.'; });
  }
  return text;
}

std::string clean_pdf_file_name(std::string_view name) {
  std::u32string base = utf8_to_scalars(name);

  const std::size_t separator = base.find_last_of(U"/\\");
  if (separator != std::u32string::npos) base.erase(0, separator + 1);

  constexpr std::u32string_view ENDING = U".pdf";
  // The ending is compared without letter case, so "a.PDF" loses it and ends as "a.pdf", not
  // "a.PDF.pdf".
  if (base.size() >= ENDING.size() &&
      std::equal(ENDING.begin(), ENDING.end(), base.end() - ENDING.size(),
                 [](char32_t e, char32_t c) { return ascii_upper(e) == ascii_upper(c); })) {
    base.resize(base.size() - ENDING.size());
  }

  std::replace_if(base.begin(), base.end(), is_replaced, U'_');
  base = trim_name_ends(std::move(base));
  // The fallback comes after trimming, so "..." or " " also become "Dokument"; the device check
  // follows, turning "con.pdf" into "con_Datei.pdf".
  if (base.empty()) base = U"Dokument";
  if (is_device_name(base)) base += U"_Datei";

  return scalars_to_utf8(base) + ".pdf";
}

}  // namespace tormelbrook
