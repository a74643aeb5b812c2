#include "lib/payload_decoding.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace tormelbrook {
namespace {

constexpr std::uint8_t PAD = 64;
constexpr std::uint8_t SKIP = 65;
constexpr std::uint8_t BAD = 255;

constexpr std::array<std::uint8_t, 256> make_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(BAD);
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  table['='] = PAD;
  for (unsigned char c : {'\t', '\n', '\f', '\r', ' '}) table[c] = SKIP;
  return table;
}

constexpr std::array<std::uint8_t, 256> TABLE = make_table();

// For the fast path: each character's bits already at their place in the three output bytes
// (little-endian), one table per position in the group; anything but the alphabet sets bit 24.
constexpr std::uint32_t NOT_ALPHABET = 0x01000000;

constexpr std::array<std::uint32_t, 256> make_placed_table(int position) {
  std::array<std::uint32_t, 256> placed{};
  for (std::size_t c = 0; c < 256; ++c) {
    const std::uint32_t v = TABLE[c];
    if (v >= 64) {
      placed[c] = NOT_ALPHABET;
      continue;
    }
    // Value v at bit offset 18, 12, 6 or 0 of the big-endian 24-bit group, then byte-swapped.
    const std::uint32_t group = v << (18 - 6 * position);
    placed[c] = (group >> 16 & 0xFF) | (group & 0xFF00) | (group & 0xFF) << 16;
  }
  return placed;
}

constexpr std::array<std::uint32_t, 256> PLACED_0 = make_placed_table(0);
constexpr std::array<std::uint32_t, 256> PLACED_1 = make_placed_table(1);
constexpr std::array<std::uint32_t, 256> PLACED_2 = make_placed_table(2);
constexpr std::array<std::uint32_t, 256> PLACED_3 = make_placed_table(3);

inline std::uint32_t placed_group(const unsigned char* in) {
  return PLACED_0[in[0]] | PLACED_1[in[1]] | PLACED_2[in[2]] | PLACED_3[in[3]];
}

inline void store_little_endian(std::uint8_t* out, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, 4);
  } else {
    out[0] = static_cast<std::uint8_t>(v), out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16), out[3] = static_cast<std::uint8_t>(v >> 24);
  }
}

Expected<Bytes> invalid() { return Failure{PAYLOAD_INVALID}; }

}  // namespace

Expected<Bytes> decode_base64_data(std::string_view text) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  Bytes out(n / 4 * 3);
  std::uint8_t* o = out.data();
  std::uint8_t* const end = o + out.size();

  std::uint8_t group[4];
  int filled = 0;
  std::size_t i = 0;
  while (i < n) {
    // Runs of whole groups without white space or padding, the usual case, go two groups at a
    // time: each group's three bytes are stored as four, the fourth overwritten by the next.
    if (filled == 0) {
      while (n - i >= 8 && static_cast<std::size_t>(end - o) >= 7) {
        const std::uint32_t first = placed_group(in + i), second = placed_group(in + i + 4);
        if ((first | second) & NOT_ALPHABET) break;
        store_little_endian(o, first);
        store_little_endian(o + 3, second);
        o += 6;
        i += 8;
      }
      while (n - i >= 4) {
        const std::uint32_t v = placed_group(in + i);
        if (v & NOT_ALPHABET) break;
        o[0] = static_cast<std::uint8_t>(v);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v >> 16);
        o += 3;
        i += 4;
      }
      if (i == n) break;
    }
    const std::uint8_t value = TABLE[in[i++]];
    if (value == SKIP) continue;
    if (value == BAD) return invalid();
    group[filled++] = value;
    if (filled < 4) continue;
    filled = 0;
    if (group[0] == PAD || group[1] == PAD) return invalid();
    *o++ = static_cast<std::uint8_t>(group[0] << 2 | group[1] >> 4);
    if (group[2] == PAD) {
      if (group[3] != PAD) return invalid();
      continue;
    }
    *o++ = static_cast<std::uint8_t>(group[1] << 4 | group[2] >> 2);
    if (group[3] == PAD) continue;
    *o++ = static_cast<std::uint8_t>(group[2] << 6 | group[3]);
  }
  if (filled != 0) return Failure{PAYLOAD_INCOMPLETE};
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

}  // namespace tormelbrook
