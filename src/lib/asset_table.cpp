/*
 * Serves the web pages embedded in the program. Assets sit in a table indexed by a minimal perfect
 * hash: build_perfect_hash gives each bucket a displacement and each key a slot. AssetTable::find
 * repeats both hashes with asset_key_hash, so the two must use the same function and seeds.
 * serve_asset maps a request path to an entry, names its type by extension and unpacks its Brotli
 * data.
 */
#include "lib/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tormelbrook {

std::uint64_t asset_key_hash(std::string_view key, std::uint32_t seed) {
  // FNV-1a over the key, seeded, then a SplitMix64 finaliser so nearby seeds scatter well.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (static_cast<std::uint64_t>(seed) * 0x9e3779b97f4a7c15ULL);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  PerfectHash hash;
  const std::size_t n = keys.size();
  if (n == 0) return hash;
  // About two keys per bucket: 5 keys give 3 buckets, 1 key gives 1.
  const std::size_t bucket_count = std::max<std::size_t>(1, (n + 1) / 2);
  std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
  for (std::uint32_t i = 0; i < n; ++i) buckets[asset_key_hash(keys[i], 0) % bucket_count].push_back(i);
  std::vector<std::uint32_t> order(bucket_count);
  for (std::uint32_t b = 0; b < bucket_count; ++b) order[b] = b;
  // The fullest buckets are placed first, while most slots are still free. The stable sort keeps
  // ties in bucket order, so equal input gives equal tables.
  std::stable_sort(order.begin(), order.end(),
                   [&](auto a, auto b) { return buckets[a].size() > buckets[b].size(); });

  constexpr std::uint32_t FREE = UINT32_MAX;
  hash.displacements.assign(bucket_count, 0);
  hash.slots.assign(n, FREE);
  for (std::uint32_t b : order) {
    if (buckets[b].empty()) continue;
    // Displacements start at 1 because find reads 0 as an empty bucket. When d wraps to 0, every
    // value has failed; two equal keys land on one slot for every d, so they end here.
    for (std::uint32_t d = 1;; ++d) {
      if (d == 0) throw std::runtime_error("no perfect hash for these keys");
      std::vector<std::size_t> taken;
      bool fits = true;
      for (std::uint32_t key : buckets[b]) {
        std::size_t slot = asset_key_hash(keys[key], d) % n;
        // A slot must be free and not claimed by an earlier key of the same bucket.
        if (hash.slots[slot] != FREE || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
          fits = false;
          break;
        }
        taken.push_back(slot);
      }
      if (!fits) continue;
      for (std::size_t k = 0; k < taken.size(); ++k) hash.slots[taken[k]] = buckets[b][k];
      hash.displacements[b] = d;
      break;
    }
  }
  return hash;
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  if (entries.empty() || displacements.empty()) return nullptr;
  std::uint32_t d = displacements[asset_key_hash(key, 0) % displacements.size()];
  if (d == 0) return nullptr;  // an empty bucket: no key of the table hashes here
  // slots hold indices into entries, so entries must follow the key order the hash was built from.
  // The key comparison turns away a text outside the table that lands on an occupied slot.
  const AssetEntry& entry = entries[slots[asset_key_hash(key, d) % slots.size()]];
  return entry.key == key ? &entry : nullptr;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two characters after it to be decoded: "/a%20b" becomes "/a b", while "%zz" or a
    // trailing "%4" stay as written.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path) {
  // One trailing slash is dropped: "/docs/" tries "/docs", "/docs.html", "/docs/index.html", then
  // "/index.html". Any unknown path falls back to the start page, so null comes only when that is
  // missing too.
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (const AssetEntry* entry = table.find(candidate)) return entry;
  }
  return nullptr;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> TYPES{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".txt", "text/plain"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".pdf", "application/pdf"},
      {".map", "application/json"},
  }};
  // The first match in table order wins, by exact, case-sensitive suffix, so "a.HTML" gets
  // application/octet-stream.
  for (const auto& [extension, type] : TYPES) {
    if (path.size() >= extension.size() && path.substr(path.size() - extension.size()) == extension) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::vector<std::uint8_t> decompress_asset(const AssetEntry& entry) {
  std::vector<std::uint8_t> bytes(entry.size);
  std::size_t decoded = entry.size;
  // entry.size is the unpacked size: the output must fill exactly that many bytes, or the entry is
  // reported damaged.
  if (BrotliDecoderDecompress(entry.compressed_size, entry.data, &decoded, bytes.data()) != BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != entry.size) {
    throw std::runtime_error("embedded file " + std::string(entry.key) + " is damaged");
  }
  return bytes;
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
  const AssetEntry* entry = resolve_asset(table, request_path);
  if (!entry) return std::nullopt;
  // The type comes from the entry's key, so a request for "/" is served as text/html.
  return ServedAsset{std::string(entry->key), content_type_for(entry->key), decompress_asset(*entry)};
}

}  // namespace tormelbrook
