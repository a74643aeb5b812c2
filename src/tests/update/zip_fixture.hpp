#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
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
  std::optional<std::uint32_t> crc;            // the data's own CRC when not given
  std::optional<std::uint32_t> declared_size;  // the data's own size when not given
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
    auto crc = entry.crc.value_or(static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()))));
    auto size = entry.declared_size.value_or(static_cast<std::uint32_t>(entry.data.size()));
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

// The overlapping kind of archive bomb: the local headers of `names` one after the other, then
// `payload`; each entry's stored data runs from the end of its own header to the end of the
// payload, so it holds every later entry as well, and extracting writes the payload again and
// again. Each entry is consistent on its own: names, sizes and CRCs agree.
inline std::vector<std::uint8_t> make_overlapping_zip(const std::vector<std::string>& names, const std::string& payload) {
  auto u16 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
    to.push_back(static_cast<std::uint8_t>(v));
    to.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::vector<std::uint8_t>& to, std::uint32_t v) {
    u16(to, v & 0xFFFF);
    u16(to, v >> 16);
  };
  std::size_t headers = 0;
  for (const std::string& name : names) headers += 30 + name.size();
  const std::size_t end = headers + payload.size();
  // The bytes are laid out first with sizes and CRCs left open, then filled in from the back.
  std::vector<std::uint8_t> out;
  std::vector<std::size_t> offsets;
  for (const std::string& name : names) {
    offsets.push_back(out.size());
    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, 0);
    u16(out, 0);
    u16(out, 0);
    u16(out, 0x21);
    u32(out, 0);
    u32(out, 0);
    u32(out, 0);
    u16(out, static_cast<std::uint32_t>(name.size()));
    u16(out, 0);
    out.insert(out.end(), name.begin(), name.end());
  }
  out.insert(out.end(), payload.begin(), payload.end());
  std::vector<std::uint32_t> crcs(names.size());
  for (std::size_t i = names.size(); i-- > 0;) {
    const std::size_t data = offsets[i] + 30 + names[i].size();
    const auto size = static_cast<std::uint32_t>(end - data);
    crcs[i] = static_cast<std::uint32_t>(crc32(0, out.data() + data, size));
    std::vector<std::uint8_t> fields;
    u32(fields, crcs[i]);
    u32(fields, size);
    u32(fields, size);
    std::copy(fields.begin(), fields.end(), out.begin() + static_cast<std::ptrdiff_t>(offsets[i] + 14));
  }
  std::vector<std::uint8_t> central;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto size = static_cast<std::uint32_t>(end - (offsets[i] + 30 + names[i].size()));
    u32(central, 0x02014b50);
    u16(central, 20);
    u16(central, 20);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0x21);
    u32(central, crcs[i]);
    u32(central, size);
    u32(central, size);
    u16(central, static_cast<std::uint32_t>(names[i].size()));
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u32(central, 0);
    u32(central, static_cast<std::uint32_t>(offsets[i]));
    central.insert(central.end(), names[i].begin(), names[i].end());
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(names.size()));
  u16(out, static_cast<std::uint32_t>(names.size()));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, central_offset);
  u16(out, 0);
  return out;
}

}  // namespace tormelbrook::update::test_support
