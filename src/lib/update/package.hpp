#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_outcome.hpp"
#include "lib/update/byte_source.hpp"

namespace tormelbrook::update {

// What a downloaded package is, told by its first bytes.
enum class PackageKind { Zip, WindowsExecutable, MsiPackage };

std::optional<PackageKind> detect_package_kind(std::span<const std::uint8_t> package);
std::optional<PackageKind> detect_package_kind(const ByteSource& package);

// "<product>-<version>-updater-" followed by six random characters.
std::string temporary_folder_prefix(std::string_view product_name, std::string_view version);
// "<product>-<version>-installer.exe" or ".msi".
std::string installer_file_name(std::string_view product_name, std::string_view version, PackageKind kind);

// A new folder below `parent`, only the user may enter (0700); never an existing one.
Expected<std::filesystem::path> create_temporary_folder(const std::filesystem::path& parent, std::string_view prefix);

// Creates `path` exclusively (an existing file or link is never reused) and writes `bytes`.
Expected<bool> write_new_file(const std::filesystem::path& path, const ByteSource& bytes);
Expected<bool> write_new_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// One entry of an archive that passed every check: where it goes and where its data lies.
struct CheckedEntry {
  std::vector<std::string> components;  // the path below the folder, one name per level
  bool is_folder = false;
  std::uint64_t data_offset = 0;
  std::uint64_t size = 0;
};

// Checks a ZIP archive of stored (uncompressed) entries whole, without writing anything, and
// answers its entries in archive order. Refused: see extract_stored_zip.
Expected<std::vector<CheckedEntry>> check_stored_zip(const ByteSource& archive);

// Extracts a ZIP archive of stored (uncompressed) entries into `folder`. Refused, before anything
// is written: compressed or encrypted entries, symbolic links, names that are absolute or hold
// "..", a backslash or NUL, a name part longer than the file system takes, names that occur twice,
// a file and a folder of one name, entries that share bytes, data that is shorter than declared or
// fails its CRC. Every file and folder is created new; no more is written than the archive holds.
Expected<bool> extract_stored_zip(const ByteSource& archive, const std::filesystem::path& folder);
Expected<bool> extract_stored_zip(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

// The first top-level entry, as the file system lists them, whose extension is exactly "exe" or "msi".
std::optional<std::filesystem::path> find_extracted_installer(const std::filesystem::path& folder);

}  // namespace tormelbrook::update
