#include "lib/base64_encoding.hpp"

#include <array>
#include <cstring>

namespace tormelbrook {

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits: halves the lookups of the main loop.
constexpr auto PAIRS = [] {
  std::array<char, 4096 * 2> pairs{};
  for (int i = 0; i < 4096; ++i) {
    pairs[2 * i] = ALPHABET[i >> 6];
    pairs[2 * i + 1] = ALPHABET[i & 63];
  }
  return pairs;
}();

}  // namespace

std::string encode_base64_data(std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  std::string text((n + 2) / 3 * 4, '\0');
  const std::uint8_t* in = bytes.data();
  char* out = text.data();
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    std::uint32_t group = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
    std::memcpy(out, &PAIRS[2 * (group >> 12)], 2);
    std::memcpy(out + 2, &PAIRS[2 * (group & 0xFFF)], 2);
    out += 4;
  }
  if (n - i == 1) {
    std::uint32_t group = std::uint32_t(in[i]) << 16;
    out[0] = ALPHABET[group >> 18];
    out[1] = ALPHABET[(group >> 12) & 63];
    out[2] = '=';
    out[3] = '=';
  } else if (n - i == 2) {
    std::uint32_t group = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8);
    out[0] = ALPHABET[group >> 18];
    out[1] = ALPHABET[(group >> 12) & 63];
    out[2] = ALPHABET[(group >> 6) & 63];
    out[3] = '=';
  }
  return text;
}

}  // namespace tormelbrook
