#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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
  std::optional<std::uint32_t> crc{};          // the data's own CRC when not given
  std::optional<std::uint32_t> declared_size{};  // the data's own size when not given
};

namespace zip_writing {

inline void u16(std::vector<std::uint8_t>& to, std::uint32_t v) {
  to.push_back(static_cast<std::uint8_t>(v));
  to.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void u32(std::vector<std::uint8_t>& to, std::uint32_t v) {
  u16(to, v & 0xFFFF);
  u16(to, v >> 16);
}

// What a local header and its central-directory entry both say of an entry.
struct EntryFields {
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;  // written as both the stored and the unpacked size
  std::string_view name;
};

inline void local_header(std::vector<std::uint8_t>& out, const EntryFields& entry) {
  u32(out, 0x04034b50);
  u16(out, 20);
  u16(out, entry.flags);
  u16(out, entry.method);
  u16(out, 0);
  u16(out, 0x21);  // 1980-01-01
  u32(out, entry.crc);
  u32(out, entry.size);
  u32(out, entry.size);
  u16(out, static_cast<std::uint32_t>(entry.name.size()));
  u16(out, 0);
  out.insert(out.end(), entry.name.begin(), entry.name.end());
}

inline void central_entry(std::vector<std::uint8_t>& central, const EntryFields& entry, std::uint32_t unix_mode,
                          std::uint32_t local_header_offset) {
  u32(central, 0x02014b50);
  u16(central, unix_mode != 0 ? (3u << 8) | 20 : 20);
  u16(central, 20);
  u16(central, entry.flags);
  u16(central, entry.method);
  u16(central, 0);
  u16(central, 0x21);
  u32(central, entry.crc);
  u32(central, entry.size);
  u32(central, entry.size);
  u16(central, static_cast<std::uint32_t>(entry.name.size()));
  u16(central, 0);
  u16(central, 0);
  u16(central, 0);
  u16(central, 0);
  u32(central, unix_mode << 16);
  u32(central, local_header_offset);
  central.insert(central.end(), entry.name.begin(), entry.name.end());
}

// The central directory, then the end record that points to it.
inline void directory_and_end(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& central, std::size_t count) {
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), central.begin(), central.end());
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  u16(out, static_cast<std::uint32_t>(count));
  u16(out, static_cast<std::uint32_t>(count));
  u32(out, static_cast<std::uint32_t>(central.size()));
  u32(out, central_offset);
  u16(out, 0);
}

}  // namespace zip_writing

inline std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries) {
  using namespace zip_writing;
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> central;
  for (const ZipEntry& entry : entries) {
    const auto offset = static_cast<std::uint32_t>(out.size());
    const EntryFields fields{
        entry.flags, entry.method,
        entry.crc.value_or(static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())))),
        entry.declared_size.value_or(static_cast<std::uint32_t>(entry.data.size())), entry.name};
    local_header(out, fields);
    out.insert(out.end(), entry.data.begin(), entry.data.end());
    central_entry(central, fields, entry.unix_mode, offset);
  }
  directory_and_end(out, central, entries.size());
  return out;
}

// The overlapping kind of archive bomb: the local headers of `names` one after the other, then
// `payload`; each entry's stored data runs from the end of its own header to the end of the
// payload, so it holds every later entry as well, and extracting writes the payload again and
// again. Each entry is consistent on its own: names, sizes and CRCs agree.
inline std::vector<std::uint8_t> make_overlapping_zip(const std::vector<std::string>& names, const std::string& payload) {
  using namespace zip_writing;
  std::size_t headers = 0;
  for (const std::string& name : names) headers += 30 + name.size();
  const std::size_t end = headers + payload.size();
  // The bytes are laid out first with sizes and CRCs left open, then filled in from the back.
  std::vector<std::uint8_t> out;
  std::vector<std::size_t> offsets;
  for (const std::string& name : names) {
    offsets.push_back(out.size());
    local_header(out, EntryFields{.name = name});
  }
  out.insert(out.end(), payload.begin(), payload.end());
  std::vector<EntryFields> fields(names.size());
  for (std::size_t i = names.size(); i-- > 0;) {
    const std::size_t data = offsets[i] + 30 + names[i].size();
    fields[i] = EntryFields{.crc = 0, .size = static_cast<std::uint32_t>(end - data), .name = names[i]};
    fields[i].crc = static_cast<std::uint32_t>(crc32(0, out.data() + data, fields[i].size));
    std::vector<std::uint8_t> sizes;
    u32(sizes, fields[i].crc);
    u32(sizes, fields[i].size);
    u32(sizes, fields[i].size);
    std::copy(sizes.begin(), sizes.end(), out.begin() + static_cast<std::ptrdiff_t>(offsets[i] + 14));
  }
  std::vector<std::uint8_t> central;
  for (std::size_t i = 0; i < names.size(); ++i) {
    central_entry(central, fields[i], 0, static_cast<std::uint32_t>(offsets[i]));
  }
  directory_and_end(out, central, names.size());
  return out;
}

}  // namespace tormelbrook::update::test_support
