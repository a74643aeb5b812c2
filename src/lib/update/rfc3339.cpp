/*
 * Parses an RFC 3339 date and time by hand, moving one position through the text with read_digits
 * and expect, which fail on the first character out of place. The whole text must be used up. The
 * ranges of month, day, hour, minute and second are checked only after the whole shape has been
 * read.
 */
#include "lib/update/rfc3339.hpp"

namespace tormelbrook::update {
namespace {

// Reads exactly `digits` decimal digits at `pos` and advances past them.
std::optional<int> read_digits(std::string_view text, std::size_t& pos, std::size_t digits) {
  // A field needs exactly this many digits: in "2026-5-01" the month reads "5-" and fails at the
  // hyphen.
  if (pos + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += digits;
  return value;
}

bool expect(std::string_view text, std::size_t& pos, char wanted) {
  if (pos >= text.size() || text[pos] != wanted) return false;
  ++pos;
  return true;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The caller checks that the month is 1 to 12 before it calls this, so the table index stays in
  // range. Example: 2000 is a leap year because it divides by 400; 1900 is not.
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

}  // namespace

std::optional<DateTime> parse_rfc3339_date_time(std::string_view text) {
  DateTime result;
  std::size_t pos = 0;
  auto year = read_digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  auto month = read_digits(text, pos, 2);
  if (!month || !expect(text, pos, '-')) return std::nullopt;
  auto day = read_digits(text, pos, 2);
  if (!day) return std::nullopt;
  // Only "T" or "t" may separate date and time; a space is refused.
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't')) return std::nullopt;
  ++pos;
  auto hour = read_digits(text, pos, 2);
  if (!hour || !expect(text, pos, ':')) return std::nullopt;
  auto minute = read_digits(text, pos, 2);
  if (!minute || !expect(text, pos, ':')) return std::nullopt;
  auto second = read_digits(text, pos, 2);
  if (!second) return std::nullopt;

  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t first = pos;
    long fraction = 0;
    int kept = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are read over but dropped, which cuts the fraction down to whole
      // nanoseconds.
      if (kept < 9) {
        fraction = fraction * 10 + (text[pos] - '0');
        ++kept;
      }
      ++pos;
    }
    // A dot with no digit after it is refused.
    if (pos == first) return std::nullopt;
    // Scales the digits kept to nanoseconds: ".25" keeps 25 in two digits, and seven
    // multiplications by 10 give 250000000.
    for (; kept < 9; ++kept) fraction *= 10;
    result.nanosecond = fraction;
  }

  if (pos >= text.size()) return std::nullopt;
  char zone = text[pos++];
  if (zone == 'Z' || zone == 'z') {
    result.offset_minutes = 0;
  } else if (zone == '+' || zone == '-') {
    auto offset_hour = read_digits(text, pos, 2);
    if (!offset_hour || !expect(text, pos, ':')) return std::nullopt;
    auto offset_minute = read_digits(text, pos, 2);
    if (!offset_minute || *offset_hour > 23 || *offset_minute > 59) return std::nullopt;
    // Example: "-05:30" gives -(5 * 60 + 30) = -330 minutes.
    result.offset_minutes = (zone == '-' ? -1 : 1) * (*offset_hour * 60 + *offset_minute);
  } else {
    return std::nullopt;
  }
  // Any text after the offset, even one blank, is refused.
  if (pos != text.size()) return std::nullopt;

  // A leap second (60) is allowed, as the format allows it.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) || *hour > 23 ||
      *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  result.year = *year;
  result.month = *month;
  result.day = *day;
  result.hour = *hour;
  result.minute = *minute;
  result.second = *second;
  return result;
}

}  // namespace tormelbrook::update
