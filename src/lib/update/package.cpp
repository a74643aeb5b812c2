#include "lib/update/package.hpp"

#include <sys/stat.h>
#include <limits.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "lib/system_calls.hpp"

namespace tormelbrook::update {
namespace {

namespace fs = std::filesystem;

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

struct ZipSourceDeleter {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct ZipArchiveDeleter {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// Splits an entry name into folder components; refuses anything that could leave the folder.
std::optional<std::vector<std::string>> safe_components(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) return std::nullopt;
  // "C:..." is a drive path on Windows.
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") components.emplace_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (components.empty()) return std::nullopt;
  return components;
}

std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i > 0; --i) value = (value << 8) | bytes[at + i - 1];
  return value;
}

// A little-endian number of `width` bytes at `at`; nothing when the source ends before it.
std::optional<std::uint64_t> read_le(const ByteSource& source, std::uint64_t at, std::size_t width) {
  std::array<std::uint8_t, 8> bytes{};
  if (!source.read(at, std::span(bytes).first(width))) return std::nullopt;
  return read_le(bytes, 0, width);
}

// One entry as the archive's central directory and its local header place it.
struct PlacedEntry {
  std::string name;  // the raw bytes, NUL included
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t header_offset = 0;  // the local header
  std::uint64_t data_offset = 0;    // the entry's data, right after the local header
};

// Where every entry lies. libzip tells neither where an entry's data starts nor whether two
// entries share bytes, and it hands names out as C strings, which a NUL would cut short; this
// walks the directory itself so that those can be judged. Nothing when the directory or a local
// header is not where the archive says, or reaches beyond the archive. Only the directory and the
// headers are read, never the entries' data.
std::optional<std::vector<PlacedEntry>> read_placed_entries(const ByteSource& archive) {
  constexpr std::size_t end_record_size = 22;
  const std::uint64_t archive_size = archive.size();
  if (archive_size < end_record_size) return std::nullopt;
  // The end record lies within the last 64 KiB and 22 bytes (its comment is at most 64 KiB).
  const std::uint64_t tail_start = archive_size > end_record_size + 0xFFFF ? archive_size - end_record_size - 0xFFFF : 0;
  std::vector<std::uint8_t> tail(archive_size - tail_start);
  if (!archive.read(tail_start, tail)) return std::nullopt;
  std::size_t end = tail.size() - end_record_size;
  while (read_le(tail, end, 4) != 0x06054b50) {
    if (end == 0) return std::nullopt;
    --end;
  }
  std::uint64_t count = read_le(tail, end + 10, 2);
  std::uint64_t offset = read_le(tail, end + 16, 4);
  if (count == 0xFFFF || offset == 0xFFFFFFFF) {
    // ZIP64: the locator right before the end record names the larger end record.
    const std::uint64_t end_at = tail_start + end;
    if (end_at < 20 || read_le(archive, end_at - 20, 4) != 0x07064b50) return std::nullopt;
    auto record = read_le(archive, end_at - 20 + 8, 8);
    if (!record || *record > archive_size || archive_size - *record < 56 || read_le(archive, *record, 4) != 0x06064b50) {
      return std::nullopt;
    }
    auto count64 = read_le(archive, *record + 32, 8);
    auto offset64 = read_le(archive, *record + 48, 8);
    if (!count64 || !offset64) return std::nullopt;
    count = *count64;
    offset = *offset64;
  }
  const std::uint64_t directory = offset;
  // Every entry takes at least 46 bytes of directory: a count beyond that is a lie.
  if (directory > archive_size || count > (archive_size - directory) / 46) return std::nullopt;
  std::vector<PlacedEntry> entries;
  entries.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::array<std::uint8_t, 46> fixed{};
    if (offset > archive_size || !archive.read(offset, fixed) || read_le(fixed, 0, 4) != 0x02014b50) {
      return std::nullopt;
    }
    PlacedEntry entry;
    entry.crc = static_cast<std::uint32_t>(read_le(fixed, 16, 4));
    entry.compressed_size = read_le(fixed, 20, 4);
    entry.size = read_le(fixed, 24, 4);
    const std::size_t name_length = read_le(fixed, 28, 2);
    const std::size_t extra_length = read_le(fixed, 30, 2);
    const std::size_t comment_length = read_le(fixed, 32, 2);
    entry.header_offset = read_le(fixed, 42, 4);
    if (archive_size - offset - 46 < name_length + extra_length + comment_length) return std::nullopt;
    std::vector<std::uint8_t> variable(name_length + extra_length);
    if (!archive.read(offset + 46, variable)) return std::nullopt;
    entry.name.assign(variable.begin(), variable.begin() + static_cast<std::ptrdiff_t>(name_length));
    // ZIP64 sizes and offset, in this order, for each field that says 0xFFFFFFFF.
    auto extra = std::span(variable).subspan(name_length);
    for (std::size_t at = 0; at + 4 <= extra.size();) {
      const std::size_t id = read_le(extra, at, 2);
      const std::size_t length = read_le(extra, at + 2, 2);
      if (extra.size() - at - 4 < length) return std::nullopt;
      if (id == 0x0001) {
        std::size_t field = at + 4;
        for (std::uint64_t* value : {&entry.size, &entry.compressed_size, &entry.header_offset}) {
          if (*value != 0xFFFFFFFF) continue;
          if (field + 8 > at + 4 + length) return std::nullopt;
          *value = read_le(extra, field, 8);
          field += 8;
        }
      }
      at += 4 + length;
    }
    offset += 46 + name_length + extra_length + comment_length;

    const std::uint64_t header = entry.header_offset;
    std::array<std::uint8_t, 30> local{};
    if (header > directory || directory - header < 30 || !archive.read(header, local) ||
        read_le(local, 0, 4) != 0x04034b50) {
      return std::nullopt;
    }
    entry.data_offset = header + 30 + read_le(local, 26, 2) + read_le(local, 28, 2);
    if (entry.data_offset > directory || directory - entry.data_offset < entry.compressed_size) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The CRC-32 of `length` bytes from `offset`; nothing when they cannot be read.
std::optional<std::uint32_t> crc_of(const ByteSource& source, std::uint64_t offset, std::uint64_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const bool read = for_each_piece(source, offset, length, [&crc](std::span<const std::uint8_t> piece) {
    for (std::size_t at = 0; at < piece.size(); at += std::size_t{1} << 30) {
      const std::size_t part = std::min(piece.size() - at, std::size_t{1} << 30);
      crc = crc32(crc, piece.data() + at, static_cast<uInt>(part));
    }
    return true;
  });
  if (!read) return std::nullopt;
  return static_cast<std::uint32_t>(crc);
}

// No two entries may share a byte: an entry whose data holds further entries would have them
// written again and again (a small archive that writes gigabytes).
bool entries_overlap(std::vector<PlacedEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const PlacedEntry& a, const PlacedEntry& b) { return a.header_offset < b.header_offset; });
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const PlacedEntry& before = entries[i - 1];
    if (entries[i].header_offset < before.data_offset + before.compressed_size) return true;
  }
  return false;
}

bool is_symbolic_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  return system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// Opens (creating when missing) each folder of `components` below `root`, never following a link.
Expected<FileDescriptor> open_parent_folder(const FileDescriptor& root, const std::vector<std::string>& components,
                                            std::size_t count) {
  FileDescriptor current = system_calls::duplicate(root);
  if (!current.valid()) return Failure{system_error("dup")};
  for (std::size_t i = 0; i < count; ++i) {
    if (!system_calls::make_folder_in(current, components[i].c_str(), 0700) && errno != EEXIST) {
      return Failure{system_error("mkdir " + components[i])};
    }
    FileDescriptor next = system_calls::open_folder_in(current, components[i].c_str());
    if (!next.valid()) return Failure{system_error("open folder " + components[i])};
    current = std::move(next);
  }
  return current;
}

Expected<bool> extract_entry(const ByteSource& archive, const CheckedEntry& entry, const FileDescriptor& root) {
  const std::vector<std::string>& components = entry.components;
  auto parent = open_parent_folder(root, components, entry.is_folder ? components.size() : components.size() - 1);
  if (!parent) return Failure{parent.error()};
  if (entry.is_folder) return true;

  FileDescriptor out = system_calls::create_new_file_in(*parent, components.back().c_str(), 0700);
  if (!out.valid()) return Failure{system_error("create " + components.back())};
  if (!copy_to_file(archive, entry.data_offset, entry.size, out)) {
    return Failure{system_error("write " + components.back())};
  }
  if (!out.close()) return Failure{system_error("close " + components.back())};
  return true;
}

// libzip reads the archive where it is: in memory, or in its file.
std::unique_ptr<zip_t, ZipArchiveDeleter> open_with_libzip(const ByteSource& archive_bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = nullptr;
  if (auto bytes = archive_bytes.in_memory()) {
    source = zip_source_buffer_create(bytes->data(), bytes->size(), 0, &error);
  } else if (const FileDescriptor* archive_file = archive_bytes.file()) {
    FILE* file = system_calls::open_stream(system_calls::duplicate(*archive_file), "rb");
    // The source owns the stream from here and closes it.
    if (file != nullptr) {
      source = zip_source_filep_create(file, 0, static_cast<zip_int64_t>(archive_bytes.size()), &error);
      if (source == nullptr) std::fclose(file);
    }
  }
  zip_error_fini(&error);
  if (source == nullptr) return nullptr;
  zip_error_init(&error);
  std::unique_ptr<zip_t, ZipArchiveDeleter> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return nullptr;
  }
  // The archive now owns the source; zip_discard frees it.
  return archive;
}

}  // namespace

std::optional<PackageKind> detect_package_kind(std::span<const std::uint8_t> package) {
  if (starts_with(package, {0x50, 0x4B, 0x03, 0x04}) || starts_with(package, {0x50, 0x4B, 0x05, 0x06}) ||
      starts_with(package, {0x50, 0x4B, 0x07, 0x08}) ||
      starts_with(package, {0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04})) {
    return PackageKind::Zip;
  }
  if (starts_with(package, {0x4D, 0x5A})) return PackageKind::WindowsExecutable;
  if (starts_with(package, {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})) return PackageKind::MsiPackage;
  return std::nullopt;
}

std::optional<PackageKind> detect_package_kind(const ByteSource& package) {
  return detect_package_kind(read_prefix(package, 8));
}

std::string temporary_folder_prefix(std::string_view product_name, std::string_view version) {
  return std::string(product_name) + '-' + std::string(version) + "-updater-";
}

std::string installer_file_name(std::string_view product_name, std::string_view version, PackageKind kind) {
  return std::string(product_name) + '-' + std::string(version) + "-installer" +
         (kind == PackageKind::MsiPackage ? ".msi" : ".exe");
}

Expected<fs::path> create_temporary_folder(const fs::path& parent, std::string_view prefix) {
  // mkdtemp draws the six characters and creates the folder with 0700, never taking an existing one.
  std::string pattern = (parent / prefix).string() + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return Failure{system_error("mkdir " + pattern)};
  return fs::path(pattern);
}

Expected<bool> write_new_file(const fs::path& path, const ByteSource& bytes) {
  FileDescriptor out = system_calls::create_new_file(path, 0700);
  if (!out.valid()) return Failure{system_error("create " + path.string())};
  if (!copy_to_file(bytes, 0, bytes.size(), out)) return Failure{system_error("write " + path.string())};
  if (!out.close()) return Failure{system_error("close " + path.string())};
  return true;
}

Expected<bool> write_new_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return write_new_file(path, MemoryBytes(bytes));
}

Expected<std::vector<CheckedEntry>> check_stored_zip(const ByteSource& archive_bytes) {
  std::unique_ptr<zip_t, ZipArchiveDeleter> archive = open_with_libzip(archive_bytes);
  if (!archive) return Failure{"cannot read the archive"};

  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count < 0) return Failure{"cannot read the archive"};
  auto placed = read_placed_entries(archive_bytes);
  if (!placed) return Failure{"cannot read the archive's directory"};
  // libzip and the walk above must see the same archive, entry by entry.
  if (placed->size() != static_cast<std::uint64_t>(count)) return Failure{"the archive's directory reads two ways"};
  if (entries_overlap(*placed)) return Failure{"entries of the archive share bytes"};

  std::vector<CheckedEntry> entries;
  std::set<std::vector<std::string>> seen;
  std::set<std::vector<std::string>> folders;
  std::uint64_t total = 0;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    const PlacedEntry& place = (*placed)[index];
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) return Failure{"cannot read entry"};
    std::string_view name = stat.name;
    if (place.name != name) {
      return Failure{place.name.find('\0') != std::string::npos ? "an entry name holds NUL"
                                                                 : "the archive's directory reads two ways"};
    }
    if (!(stat.valid & ZIP_STAT_COMP_METHOD) || stat.comp_method != ZIP_CM_STORE) {
      return Failure{"entry `" + std::string(name) + "` is compressed"};
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
      return Failure{"entry `" + std::string(name) + "` is encrypted"};
    }
    if (is_symbolic_link(archive.get(), index)) return Failure{"entry `" + std::string(name) + "` is a symbolic link"};
    // A stored entry holds exactly its data, and the data is what the archive says it is.
    if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.size != place.size ||
        stat.comp_size != place.compressed_size || place.size != place.compressed_size) {
      return Failure{"entry `" + std::string(name) + "` declares another size than it holds"};
    }
    const auto crc = crc_of(archive_bytes, place.data_offset, place.size);
    if (!crc || *crc != place.crc || ((stat.valid & ZIP_STAT_CRC) && stat.crc != place.crc)) {
      return Failure{"entry `" + std::string(name) + "` fails its CRC"};
    }
    auto components = safe_components(name);
    if (!components) return Failure{"entry `" + std::string(name) + "` would leave the folder"};
    for (const std::string& component : *components) {
      if (component.size() > NAME_MAX) return Failure{"entry `" + std::string(name) + "` has a name too long"};
    }
    if (!seen.insert(*components).second) return Failure{"entry `" + std::string(name) + "` occurs twice"};
    const bool is_folder = name.back() == '/';
    if (is_folder && place.size != 0) return Failure{"folder entry `" + std::string(name) + "` holds data"};
    for (std::size_t length = 1; length < components->size() + (is_folder ? 1 : 0); ++length) {
      folders.emplace(components->begin(), components->begin() + static_cast<std::ptrdiff_t>(length));
    }
    total += place.size;
    entries.push_back(CheckedEntry{std::move(*components), is_folder, place.data_offset, place.size});
  }
  // A file and a folder of one name: whichever came second could not be made.
  for (const CheckedEntry& entry : entries) {
    if (!entry.is_folder && folders.count(entry.components) != 0) {
      return Failure{"the archive has a file and a folder of one name"};
    }
  }
  // Non-overlapping entries cannot hold more than the archive; stated outright all the same.
  if (total > archive_bytes.size()) return Failure{"the archive would write more than it holds"};
  return entries;
}

Expected<bool> extract_stored_zip(const ByteSource& archive, const fs::path& folder) {
  // Everything is checked before the first byte is written.
  auto entries = check_stored_zip(archive);
  if (!entries) return Failure{entries.error()};
  const FileDescriptor root = system_calls::open_folder(folder);
  if (!root.valid()) return Failure{system_error("open " + folder.string())};
  for (const CheckedEntry& entry : *entries) {
    auto extracted = extract_entry(archive, entry, root);
    if (!extracted) return Failure{extracted.error()};
  }
  return true;
}

Expected<bool> extract_stored_zip(std::span<const std::uint8_t> archive, const fs::path& folder) {
  return extract_stored_zip(MemoryBytes(archive), folder);
}

std::optional<fs::path> find_extracted_installer(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::size_t dot = name.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot == 0) continue;
    std::string_view extension = std::string_view(name).substr(dot + 1);
    if (extension == "exe" || extension == "msi") return it->path();
  }
  return std::nullopt;
}

}  // namespace tormelbrook::update
