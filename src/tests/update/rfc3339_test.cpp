/*
 * Tests the RFC 3339 date-time reader. An accepted text yields a DateTime holding year, month,
 * day, hour, minute, second, nanosecond and offset in minutes. A malformed text yields an empty
 * result.
 */
#include <gtest/gtest.h>

#include "lib/update/rfc3339.hpp"

using namespace tormelbrook::update;

TEST(Rfc3339, ReadsDateTimesWithOffset) {
  auto utc = parse_rfc3339_date_time("2026-05-01T12:30:45Z");
  ASSERT_TRUE(utc);
  EXPECT_EQ(*utc, (DateTime{2026, 5, 1, 12, 30, 45, 0, 0}));

  // A lower-case t is accepted and the leap second 60 is kept. The fraction .25 becomes 250000000
  // nanoseconds, and -02:30 becomes -(2*60+30) = -150 minutes.
  auto offset = parse_rfc3339_date_time("2024-02-29t23:59:60.25-02:30");
  ASSERT_TRUE(offset);
  EXPECT_EQ(*offset, (DateTime{2024, 2, 29, 23, 59, 60, 250000000, -150}));

  // With ten fraction digits, only the first nine are kept as nanoseconds, giving 123456789.
  auto fine = parse_rfc3339_date_time("2026-01-01T00:00:00.1234567891+01:00");
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->nanosecond, 123456789);
  EXPECT_EQ(fine->offset_minutes, 60);
}

TEST(Rfc3339, RefusesWhatIsNoDateTime) {
  for (const char* text : {
           "2026-05-01",                 // bare date
           "2026-05-01T12:30:45",        // no offset
           "2026-05-01 12:30:45Z",       // blank instead of T
           "2026-5-01T12:30:45Z",
           "2026-13-01T12:30:45Z",
           "2026-00-01T12:30:45Z",
           "2025-02-29T12:30:45Z",       // not a leap year
           "2026-04-31T12:30:45Z",
           "2026-05-01T24:00:00Z",
           "2026-05-01T12:60:00Z",
           "2026-05-01T12:30:61Z",
           "2026-05-01T12:30:45.Z",
           "2026-05-01T12:30:45+0100",
           "2026-05-01T12:30:45+24:00",
           "2026-05-01T12:30:45Z ",
           "",
       }) {
    EXPECT_FALSE(parse_rfc3339_date_time(text)) << text;
  }
}
