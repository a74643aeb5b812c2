#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tormelbrook {

// Standard Base64 (RFC 4648 section 4) with "=" padding and nothing else: 4 × ⌈n / 3⌉ characters.
// The result is reserved once at its final size.
std::string encode_base64_data(std::span<const std::uint8_t> bytes);

}  // namespace tormelbrook
