#include "lib/base64_encoding.hpp"

#include <algorithm>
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

void encode_base64_into(std::span<const std::uint8_t> bytes, char* out) {
  const std::size_t n = bytes.size();
  const std::uint8_t* in = bytes.data();
  std::size_t i = 0;
  // Six bytes per step through one 64-bit load: eight characters, two 32-bit stores.
  for (; i + 8 <= n; i += 6) {
    std::uint64_t word;
    std::memcpy(&word, in + i, 8);
    word = __builtin_bswap64(word) >> 16;  // the six bytes, most significant first
    std::uint32_t first, second;
    std::memcpy(&first, &PAIRS[2 * ((word >> 36) & 0xFFF)], 2);
    std::memcpy(reinterpret_cast<char*>(&first) + 2, &PAIRS[2 * ((word >> 24) & 0xFFF)], 2);
    std::memcpy(&second, &PAIRS[2 * ((word >> 12) & 0xFFF)], 2);
    std::memcpy(reinterpret_cast<char*>(&second) + 2, &PAIRS[2 * (word & 0xFFF)], 2);
    std::memcpy(out, &first, 4);
    std::memcpy(out + 4, &second, 4);
    out += 8;
  }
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
}

void append_base64(std::span<const std::uint8_t> bytes, std::string& text) {
  text.reserve(text.size() + base64_length(bytes.size()));
  // Through a small buffer that stays in the cache: a string cannot grow without filling its new
  // characters first, and that pass over a hundred megabytes would cost as much as encoding them.
  constexpr std::size_t PIECE_BYTES = 3 * 4096;
  char piece[base64_length(PIECE_BYTES)];
  for (std::size_t at = 0; at < bytes.size(); at += PIECE_BYTES) {
    const std::span<const std::uint8_t> part = bytes.subspan(at, std::min(PIECE_BYTES, bytes.size() - at));
    encode_base64_into(part, piece);
    text.append(piece, base64_length(part.size()));
  }
}

std::string encode_base64_data(std::span<const std::uint8_t> bytes) {
  std::string text;
  append_base64(bytes, text);
  return text;
}

}  // namespace tormelbrook
