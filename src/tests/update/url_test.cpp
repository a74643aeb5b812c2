/*
 * Tests three update URL helpers: parse_absolute_url, which accepts only absolute URLs and
 * lowercases their scheme; fill_endpoint_placeholders, which substitutes EndpointValues into an
 * endpoint; and percent_encode_version, which escapes version text. Each table-driven loop appends
 * the input to failure messages, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "lib/update/url.hpp"

using namespace tormelbrook::update;

TEST(Url, ReadsAbsoluteUrlsOnly) {
  struct Case {
    const char* text;
    const char* scheme;  // null: not a URL
  };
  const Case cases[] = {
      {"https://www.tormelbrook.example/updates/tormelbrook-pdf/latest.json", "https"},
      {"HTTPS://example.org/x", "https"},
      {"http://127.0.0.1:8080/a", "http"},
      {"ftp://example.org/file", "ftp"},
      {"https://", nullptr},
      {"relative/path", nullptr},
      {"https://a b/", nullptr},
      {"https://example.org:99999/", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto url = parse_absolute_url(c.text);
    if (c.scheme == nullptr) {
      EXPECT_FALSE(url) << c.text;
    } else {
      // ASSERT_TRUE ends the test here, so url is never dereferenced after a failed parse.
      ASSERT_TRUE(url) << c.text;
      EXPECT_EQ(url->scheme, c.scheme) << c.text;
    }
  }
  // The view is 20 bytes long, so the embedded NUL and the trailing x reach the parser, which must
  // reject them.
  EXPECT_FALSE(parse_absolute_url(std::string_view("https://a.example/\0x", 20)));
}

TEST(Url, FillsBothFormsOfEveryPlaceholder) {
  const EndpointValues values{"0.3.9", "windows", "x86_64", "nsis"};
  struct Case {
    const char* endpoint;
    const char* filled;
  };
  // Placeholders are filled whether written raw or percent-encoded, every repeat is filled, and
  // unknown names are left as they are.
  const Case cases[] = {
      {"https://u.example/latest.json", "https://u.example/latest.json"},
      {"https://u.example/{{target}}/{{arch}}/{{current_version}}?kind={{bundle_type}}",
       "https://u.example/windows/x86_64/0.3.9?kind=nsis"},
      {"https://u.example/%7B%7Btarget%7D%7D-%7B%7Barch%7D%7D/%7B%7Bcurrent_version%7D%7D/%7B%7Bbundle_type%7D%7D",
       "https://u.example/windows-x86_64/0.3.9/nsis"},
      {"https://u.example/{{target}}/{{target}}", "https://u.example/windows/windows"},
      {"https://u.example/{{unknown}}", "https://u.example/{{unknown}}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_endpoint_placeholders(c.endpoint, values), c.filled) << c.endpoint;
  }
}

TEST(Url, PercentEncodesTheVersionWhereAUrlCannotHoldIt) {
  EXPECT_EQ(percent_encode_version("1.0.0+build.5"), "1.0.0%2Bbuild.5");
  EXPECT_EQ(percent_encode_version("1.0.0-beta"), "1.0.0-beta");
  // Control bytes, 0x7F and each byte of the UTF-8 pair are escaped in uppercase hex, while the
  // space is left unchanged.
  EXPECT_EQ(percent_encode_version(std::string_view("a\x01\x7f\xc3\xbc b", 7)), "a%01%7F%C3%BC b");
  const EndpointValues values{"1.0.0+b", "windows", "x86_64", "nsis"};
  EXPECT_EQ(fill_endpoint_placeholders("https://u.example/v/{{current_version}}", values),
            "https://u.example/v/1.0.0%2Bb");
}
