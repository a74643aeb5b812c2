#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tormelbrook {

// Standard Base64 (RFC 4648 section 4) with "=" padding and nothing else: 4 × ⌈n / 3⌉ characters.
// The result is reserved once at its final size and written once.
std::string encode_base64_data(std::span<const std::uint8_t> bytes);

constexpr std::size_t base64_length(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }
// The same encoding appended to `text`, which grows once, by exactly the encoded length.
void append_base64(std::span<const std::uint8_t> bytes, std::string& text);
// The same encoding into `out`, which holds base64_length(bytes.size()) characters.
void encode_base64_into(std::span<const std::uint8_t> bytes, char* out);

}  // namespace tormelbrook
