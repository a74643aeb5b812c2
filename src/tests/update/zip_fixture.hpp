#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes ZIP archives byte by byte, so that tests can make the entries that a careful archiver
// never would: duplicated names, names with NUL, links, flags for encryption.
namespace tormelbrook::update::test_support {

struct ZipEntry {
  std::string name;
  std::string data;
  std::uint16_t method = 0;     // 0: stored
  std::uint16_t flags = 0;      // bit 0: encrypted
  std::uint32_t unix_mode = 0;  // 0: no Unix attributes
};

inline std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  std::vector<std::uint8_t> out;
  auto u16 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
    to.push_back(static_cast<std::uint8_t>(v));
    to.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::vector<std::uint8_t>& to, std::uint32_t v) {
    u16(to, v & 0xFFFF);
    u16(to, v >> 16);
  };
  std::vector<std::uint8_t> central;
  for (const ZipEntry& entry : entries) {
    auto offset = static_cast<std::uint32_t>(out.size());
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
    auto size = static_cast<std::uint32_t>(entry.data.size());
    auto name_length = static_cast<std::uint32_t>(entry.name.size());

    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, entry.flags);
    u16(out, entry.method);
    u16(out, 0);
    u16(out, 0x21);  // 1980-01-01
    u32(out, crc);
    u32(out, size);
    u32(out, size);
    u16(out, name_length);
    u16(out, 0);
    out.insert(out.end(), entry.name.begin(), entry.name.end());
    out.insert(out.end(), entry.data.begin(), entry.data.end());

    u32(central, 0x02014b50);
    u16(central, entry.unix_mode != 0 ? (3u << 8) | 20 : 20);
    u16(central, 20);
    u16(central, entry.flags);
    u16(central, entry.method);
    u16(central, 0);
    u16(central, 0x21);
    u32(central, crc);
    u32(central, size);
    u32(central, size);
    u16(central, name_length);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, entry.unix_mode << 16);
    u32(central, offset);
    central.insert(central.end(), entry.name.begin(), entry.name.end());
  }
  auto central_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u16(out, static_cast<std::uint32_t>(entries.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, central_offset);
  u16(out, 0);
  return out;
}

}  // namespace tormelbrook::update::test_support
