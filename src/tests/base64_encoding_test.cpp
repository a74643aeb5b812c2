/*
 * Checks the Base64 encoder in two ways. First against fixed vectors, then byte for byte against
 * libsodium's original variant for every length from 0 to 299 and for lengths around the encoder's
 * 12288-byte pieces. For each length it also checks the output size, and that append_base64 adds
 * the same text after what a string already holds.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <random>

#include "lib/base64_encoding.hpp"

using namespace tormelbrook;

namespace {

// Views the text's chars as bytes in place, so an empty text gives an empty span.
std::string encode(std::string_view text) {
  return encode_base64_data({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace

TEST(Base64Encoding, EncodesTheStandardVectors) {
  struct Case {
    std::string_view in, out;
  };
  // The inputs cover each length modulo 3, so both one and two padding characters appear. The four
  // zero bytes need an explicit length, because a plain literal would stop at its first zero.
  for (auto [in, out] : std::vector<Case>{{"", ""},
                                          {"f", "Zg=="},
                                          {"fo", "Zm8="},
                                          {"foo", "Zm9v"},
                                          {"foob", "Zm9vYg=="},
                                          {"fooba", "Zm9vYmE="},
                                          {"foobar", "Zm9vYmFy"},
                                          {"\xff\xff\xfe", "///+"},
                                          {std::string_view("\0\0\0\0", 4), "AAAAAA=="}}) {
    EXPECT_EQ(encode(in), out) << "input of " << in.size() << " bytes";
  }
}

TEST(Base64Encoding, AgreesWithLibsodiumForEveryLengthAndByte) {
  ASSERT_GE(sodium_init(), 0);
  // A fixed seed, so a failing length fails the same way on every run.
  std::mt19937 random(7);
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length < 300; ++length) lengths.push_back(length);
  // The encoder works through pieces of 12288 bytes: lengths around their edges.
  for (std::size_t length : {12287, 12288, 12289, 3 * 12288 + 2, 100001}) lengths.push_back(length);
  for (std::size_t length : lengths) {
    std::vector<std::uint8_t> bytes(length);
    // Below 256 the bytes follow i * 7 + length, which differ within a length because 7 is odd.
    // Other lengths take the generator's low byte when its 32-bit value is stored.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = length < 256 ? static_cast<std::uint8_t>(i * 7 + length) : random();
    std::string expected(sodium_base64_ENCODED_LEN(length, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(expected.data(), expected.size(), bytes.data(), length, sodium_base64_VARIANT_ORIGINAL);
    expected.resize(expected.size() - 1);  // its terminating zero
    std::string encoded = encode_base64_data(bytes);
    ASSERT_EQ(encoded, expected) << "length " << length;
    // Four characters per started group of three bytes. For example, 4 bytes give (4 + 2) / 3 * 4
    // = 8, and 12289 bytes give 16388.
    ASSERT_EQ(encoded.size(), (length + 2) / 3 * 4);
    // The leading bracket shows that appending keeps what the string already held.
    std::string appended = "[";
    append_base64(bytes, appended);
    ASSERT_EQ(appended, "[" + expected) << "appended, length " << length;
  }
}
