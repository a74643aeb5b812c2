/*
 * Tests decode_base64_data in three ways: a table fixes which texts decode, to which bytes, and
 * which fail with the invalid or the incomplete sentence; random data encoded by GLib, by GLib in
 * lines and by encode_base64_data must decode back unchanged; and two encoded texts joined by a
 * newline decode to the joined data. The table sets these rules: tab, newline, form feed, carriage
 * return and space are skipped anywhere, vertical tab is not; padded groups may follow one
 * another; a bad character makes the text invalid even when it is also short; and a text that ends
 * mid-group is incomplete.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "lib/base64_encoding.hpp"
#include "lib/payload_decoding.hpp"
#include "tests/test_files.hpp"

using namespace tormelbrook;
using test_files::as_text;

namespace {

struct DecodeCase {
  const char* what;
  std::string input;
  std::string expected;  // the bytes, or the sentence when `fails`
  bool fails = false;
};

// g_base64_encode returns a newly allocated string that the caller must free with g_free, so it is
// copied first and freed at once.
std::string glib_base64(const std::string& data) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

// Kept as strings, so error() can be compared with them directly in the table.
const std::string INVALID(PAYLOAD_INVALID);
const std::string INCOMPLETE(PAYLOAD_INCOMPLETE);

}  // namespace

TEST(DecodeBase64Data, Table) {
  // 'TR==' decodes like 'TQ==': bits left over after the last whole byte are dropped, not checked.
  // A pad may stand only third or fourth in a group, and a pad in third place needs a pad after
  // it. '=AAATW' is invalid: its first group is bad, and decoding stops there before reaching the
  // short tail.
  const std::vector<DecodeCase> cases = {
      {"empty text", "", ""},
      {"only white space", "\t\n\f\r  ", ""},
      {"three-byte group", "TWFu", "Man"},
      {"two-byte group", "TWE=", "Ma"},
      {"one-byte group", "TQ==", "M"},
      {"text that is no PDF", "SGFsbG8gV2VsdA==", "Hallo Welt"},
      {"white space between and inside groups", " T W\tF u\r\n TQ = = \n", "ManM"},
      {"padded groups one after another", "TQ==TQ==", "MM"},
      {"a padded group followed by a full one", "TWE=TWFu", "MaMan"},
      {"left-over bits of a one-byte group", "TR==", "M"},
      {"left-over bits of a two-byte group", "TWF=", "Ma"},
      {"all byte values", "AAEC/f7/", std::string("\x00\x01\x02\xfd\xfe\xff", 6)},
      {"vertical tab", "TW\vFu", INVALID, true},
      {"NUL", std::string("TW\0u", 4), INVALID, true},
      {"URL-safe minus", "TW-u", INVALID, true},
      {"URL-safe underscore", "TW_u", INVALID, true},
      {"non-ASCII character", "TWFu\xc3\xa4", INVALID, true},
      {"four pads", "====", INVALID, true},
      {"pad in second place", "T===", INVALID, true},
      {"pad in first place", "=TWF", INVALID, true},
      {"pad in third place, letter in fourth", "TQ=A", INVALID, true},
      {"missing padding", "TWE", INCOMPLETE, true},
      {"one character", "T", INCOMPLETE, true},
      {"two pads alone", "==", INCOMPLETE, true},
      {"cut-short group starting with a pad", "TWFu=A", INCOMPLETE, true},
      {"cut short after white space", "TWFu TQ \n", INCOMPLETE, true},
      {"bad byte in a short last group is invalid, not incomplete", "TWFuT!", INVALID, true},
      {"bad byte after a complete text", "TWFu\x0b", INVALID, true},
      {"a bad group stops decoding before later incomplete data", "=AAATW", INVALID, true},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Expected<Bytes> decoded = decode_base64_data(c.input);
    // Only after the bool conversion shows success or failure is error() or the value read.
    ASSERT_EQ(static_cast<bool>(decoded), !c.fails);
    if (c.fails) {
      EXPECT_EQ(decoded.error(), c.expected);
    } else {
      EXPECT_EQ(as_text(*decoded), c.expected);
    }
  }
}

// Random data of every length against GLib's encoder, plain and broken into CR LF lines of 76,
// so that the fast path and the byte-by-byte path meet at every offset; and what our own encoder
// writes for the start-up files must always decode.
TEST(DecodeBase64Data, MatchesAnIndependentEncoder) {
  std::mt19937 random(8);
  // Lengths 0 to 399 cover each remainder mod 3, so texts end with no pad, one pad and two pads;
  // the seed 8 makes the data repeatable.
  for (std::size_t length = 0; length < 400; ++length) {
    std::string data(length, '\0');
    for (char& c : data) c = static_cast<char>(random());
    const std::string plain = glib_base64(data);
    std::string lines;
    // Each line of 76 characters ends in CR LF, the short last line too; since 76 is a multiple of
    // 4, the breaks fall between whole groups.
    for (std::size_t i = 0; i < plain.size(); i += 76) lines += plain.substr(i, 76) + "\r\n";

    const std::string ours =
        encode_base64_data({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
    for (const std::string& text : {plain, lines, ours}) {
      Expected<Bytes> decoded = decode_base64_data(text);
      // The length goes into the failure message, so the failing size can be found.
      ASSERT_TRUE(decoded) << length;
      ASSERT_EQ(as_text(*decoded), data) << length;
    }
  }
}

TEST(DecodeBase64Data, ConcatenatedTextsDecodeToConcatenatedData) {
  const std::string first = "erster Teil", second = std::string("\x00zweiter\xff", 9);
  // 'erster Teil' is 11 bytes, and 11 mod 3 = 2, so its text ends in one '='; decoding goes on
  // after it, because a pad ends a group, not the text.
  Expected<Bytes> decoded = decode_base64_data(glib_base64(first) + "\n" + glib_base64(second));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(as_text(*decoded), first + second);
}
