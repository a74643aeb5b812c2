#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tormelbrook {

// One embedded file of the front end: its URL path and its Brotli-compressed bytes.
struct AssetEntry {
  std::string_view key;  // "/index.html", "/assets/index-….js", …
  const std::uint8_t* data;
  std::size_t compressed_size;
  std::size_t size;  // uncompressed
};

// The front end's built files, generated from dist/ at build time and compiled in. Lookup by
// exact key goes through a hash-and-displace perfect hash: one probe, one key comparison.
struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::uint32_t> displacements;  // one per bucket
  std::span<const std::uint32_t> slots;          // slot -> entry index
  // Content-security-policy source expressions of the script files ("'sha256-…'"); no policy
  // uses them while none is configured.
  std::span<const std::string_view> script_hashes;

  const AssetEntry* find(std::string_view key) const;
};

// The table compiled into this program.
const AssetTable& embedded_asset_table();

// The perfect hash both the generator and the lookup use.
std::uint64_t asset_key_hash(std::string_view key, std::uint32_t seed);

// Builds displacements and slots for the keys: slot count = key count. Used by the generator
// (and by tests that build tables of their own).
struct PerfectHash {
  std::vector<std::uint32_t> displacements;
  std::vector<std::uint32_t> slots;
};
PerfectHash build_perfect_hash(const std::vector<std::string>& keys);

// A served file: its bytes decompressed and its content type.
struct ServedAsset {
  std::string path;  // the key that answered
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};

// The lookup of a request path: a trailing "/" is dropped and the path percent-decoded; the
// empty path means "/index.html"; then the path itself, the path + ".html", the path +
// "/index.html", and last "/index.html". Null only when the table has no entry page.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path);
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

std::string content_type_for(std::string_view path);
std::vector<std::uint8_t> decompress_asset(const AssetEntry& entry);

}  // namespace tormelbrook
