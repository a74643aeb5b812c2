#pragma once

#include <optional>
#include <string_view>

namespace tormelbrook::update {

// A date and time with offset as RFC 3339 writes it: "2026-05-01T12:30:00Z",
// "2026-05-01T12:30:00.25+02:00". The offset is kept in minutes east of UTC.
struct DateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  long nanosecond = 0;
  int offset_minutes = 0;

  bool operator==(const DateTime&) const = default;
};

// "T" and "Z" may also be lower case; a bare date, a missing offset or a day that the month
// does not have are refused.
std::optional<DateTime> parse_rfc3339_date_time(std::string_view text);

}  // namespace tormelbrook::update
