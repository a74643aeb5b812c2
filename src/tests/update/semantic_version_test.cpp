/*
 * Tests the strict semantic-version reader, the writer that turns a version back into text, the
 * ordering of versions, and the removal of a leading v. The reader rejects leading zeros in
 * numeric fields, surrounding blanks, a v prefix, empty identifiers, underscores, and numbers
 * beyond 64 bits. to_string reproduces the exact text a version was read from. compare orders by
 * precedence first and, when precedence ties, by build metadata.
 */
#include <gtest/gtest.h>

#include "lib/update/semantic_version.hpp"

using namespace tormelbrook::update;

TEST(SemanticVersion, ReadsOnlyStrictVersions) {
  struct Case {
    const char* text;
    bool valid;
  };
  // Major, minor and patch must fit an unsigned 64-bit value: 18446744073709551615 is 2^64-1 and
  // is accepted, while one more is refused.
  const Case cases[] = {
      {"0.3.9", true},
      {"10.20.30", true},
      {"1.0.0-alpha", true},
      {"1.0.0-alpha.1", true},
      {"1.0.0-0.3.7", true},
      {"1.0.0-x-y-z.--", true},
      {"1.0.0+20130313144700", true},
      {"1.0.0-beta+exp.sha.5114f85", true},
      {"1.0.0+001", true},  // build identifiers may have leading zeros
      {"18446744073709551615.0.0", true},
      {"0.4", false},
      {"0.4.0 ", false},
      {" 0.4.0", false},
      {"v0.4.0", false},
      {"V0.4.0", false},
      {"01.0.0", false},
      {"1.02.0", false},
      {"1.0.0-01", false},  // numeric pre-release with leading zero
      {"1.0.0-", false},
      {"1.0.0+", false},
      {"1.0.0-a..b", false},
      {"1.0.0-a_b", false},
      {"1.0", false},
      {"1.0.0.0", false},
      {"", false},
      {"18446744073709551616.0.0", false},  // beyond 64 bits
      {"a.b.c", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_semantic_version(c.text).has_value(), c.valid) << c.text;
  }
}

TEST(SemanticVersion, WritesBackTheTextItWasReadFrom) {
  for (const char* text : {"0.3.9", "1.0.0-beta.11+exp.sha.5114f85", "2.0.0+001", "1.0.0-x-y-z.--"}) {
    auto version = parse_semantic_version(text);
    ASSERT_TRUE(version) << text;
    EXPECT_EQ(to_string(*version), text);
  }
}

TEST(SemanticVersion, OrdersByPrecedenceThenBuild) {
  struct Case {
    const char* lower;
    const char* higher;
  };
  // Numeric identifiers compare as numbers (9 < 10, 2 < 11) and rank below alphanumeric ones. When
  // one pre-release list is a prefix of the other, the shorter list ranks lower. A pre-release
  // ranks below its release. Build metadata breaks only a precedence tie, and numeric build
  // identifiers also compare as numbers (9 < 10).
  const Case cases[] = {
      {"0.3.9", "0.3.10"},  // numbers, not texts
      {"0.3.9", "0.4.0-beta.1"},
      {"0.3.9-beta.1", "0.3.9"},
      {"0.3.8", "0.3.9"},
      {"1.9.0", "1.10.0"},
      {"1.0.0-alpha", "1.0.0-alpha.1"},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta"},  // numeric below alphanumeric
      {"1.0.0-alpha.beta", "1.0.0-beta"},
      {"1.0.0-beta", "1.0.0-beta.2"},
      {"1.0.0-beta.2", "1.0.0-beta.11"},
      {"1.0.0-beta.11", "1.0.0-rc.1"},
      {"1.0.0-rc.1", "1.0.0"},
      {"1.0.0", "1.0.0+build.1"},  // equal precedence: build metadata decides
      {"1.0.0+build.1", "1.0.0+build.2"},
      {"1.0.0+9", "1.0.0+10"},
  };
  // Each pair is checked in both directions, so compare must be antisymmetric and not merely
  // return nonzero.
  for (const Case& c : cases) {
    auto lower = parse_semantic_version(c.lower);
    auto higher = parse_semantic_version(c.higher);
    ASSERT_TRUE(lower && higher) << c.lower << " " << c.higher;
    EXPECT_TRUE(compare(*lower, *higher) < 0) << c.lower << " < " << c.higher;
    EXPECT_TRUE(compare(*higher, *lower) > 0) << c.higher << " > " << c.lower;
  }
  EXPECT_TRUE(compare(*parse_semantic_version("0.3.9"), *parse_semantic_version("0.3.9")) == 0);
}

// strip_leading_v removes every leading lower-case v, so vv0.4.0 loses both. An upper-case V and a
// trailing v are left in place.
TEST(SemanticVersion, DropsOnlyLeadingLowerCaseV) {
  EXPECT_EQ(strip_leading_v("v0.4.0"), "0.4.0");
  EXPECT_EQ(strip_leading_v("vv0.4.0"), "0.4.0");
  EXPECT_EQ(strip_leading_v("V0.4.0"), "V0.4.0");
  EXPECT_EQ(strip_leading_v("0.4.0v"), "0.4.0v");
}
