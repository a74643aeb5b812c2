/*
 * Tests asset lookup on tables built in the test and on the embedded one. BuiltTable compresses
 * each file with Brotli, builds a perfect hash over the keys, and wraps entries and hash in an
 * AssetTable. serve_asset is checked for its path rules and content types, and find for hits and
 * misses across 500 keys. An empty table must serve nothing, and the embedded table must have its
 * entry page and well-formed script hashes.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "lib/asset_table.hpp"

using namespace tormelbrook;

namespace {

// A table built the way the generator builds the embedded one.
class BuiltTable {
 public:
  // Entries take compressed_[i].data() and the table refers to entries_ and hash_, so a BuiltTable
  // is used in place while its table is in use.
  explicit BuiltTable(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {
    for (const auto& [key, content] : files_) {
      // Allocates room for Brotli's worst case plus slack, then compresses at quality 5 with a
      // 2^22-byte window. On return, size holds the real compressed length, which the resize trims
      // to.
      std::size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
      std::vector<std::uint8_t> out(size);
      BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                            reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
      out.resize(size);
      compressed_.push_back(std::move(out));
      keys_.push_back(key);
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
      entries_.push_back({keys_[i], compressed_[i].data(), compressed_[i].size(), files_[i].second.size()});
    }
    hash_ = build_perfect_hash(keys_);
    table = AssetTable{entries_, hash_.displacements, hash_.slots, {}};
  }
  AssetTable table;

 private:
  std::vector<std::pair<std::string, std::string>> files_;
  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> compressed_;
  std::vector<AssetEntry> entries_;
  PerfectHash hash_;
};

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(AssetTable, ServesEveryPathByTheLookupRules) {
  BuiltTable built({{"/index.html", "<!doctype html>entry"},
                    {"/sw.js", "self.addEventListener('fetch',()=>{})"},
                    {"/assets/index-AbC123.js", "console.log(1)"},
                    {"/assets/pdf.worker-x.mjs", "export {}"},
                    {"/assets/wasm/openjpeg.wasm", std::string("\0asm\1\0\0\0", 8)},
                    {"/LIZENZEN.txt", "Lizenzen"},
                    {"/docs.html", "docs page"},
                    {"/help/index.html", "help index"},
                    {"/a b.txt", "with a blank"}});
  struct Case {
    std::string request, served, content_type;
  };
  // The cases show the lookup rules. Empty and / give the entry page. An extensionless path finds
  // its .html file or its folder's index.html, percent escapes are decoded, and a trailing slash
  // after a file is dropped. Unknown and differently cased paths fall back to /index.html.
  for (const auto& [request, served, content_type] : std::vector<Case>{
           {"/", "/index.html", "text/html"},
           {"", "/index.html", "text/html"},
           {"/index.html", "/index.html", "text/html"},
           {"/sw.js", "/sw.js", "text/javascript"},
           {"/assets/index-AbC123.js", "/assets/index-AbC123.js", "text/javascript"},
           {"/assets/pdf.worker-x.mjs", "/assets/pdf.worker-x.mjs", "text/javascript"},
           {"/assets/wasm/openjpeg.wasm", "/assets/wasm/openjpeg.wasm", "application/wasm"},
           {"/LIZENZEN.txt", "/LIZENZEN.txt", "text/plain"},
           {"/docs", "/docs.html", "text/html"},
           {"/help", "/help/index.html", "text/html"},
           {"/help/", "/help/index.html", "text/html"},
           {"/a%20b.txt", "/a b.txt", "text/plain"},
           {"/nothing/here", "/index.html", "text/html"},
           {"/SW.JS", "/index.html", "text/html"},
           {"/sw.js/", "/sw.js", "text/javascript"},
       }) {
    auto asset = serve_asset(built.table, request);
    ASSERT_TRUE(asset) << request;
    EXPECT_EQ(asset->path, served) << request;
    EXPECT_EQ(asset->content_type, content_type) << request;
  }
  EXPECT_EQ(text(serve_asset(built.table, "/")->bytes), "<!doctype html>entry");
  EXPECT_EQ(serve_asset(built.table, "/assets/wasm/openjpeg.wasm")->bytes.size(), 8u);
}

TEST(AssetTable, FindsEveryKeyOfALargeTableAndNoOther) {
  std::vector<std::pair<std::string, std::string>> files;
  // Each file's content is its own number, so an entry found under the wrong key decompresses to a
  // different number.
  for (int i = 0; i < 500; ++i) files.push_back({"/assets/file-" + std::to_string(i) + ".js", std::to_string(i)});
  BuiltTable built(files);
  for (const auto& [key, content] : files) {
    const AssetEntry* entry = built.table.find(key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->key, key);
    EXPECT_EQ(text(decompress_asset(*entry)), content);
  }
  // The misses include a near key and the empty and root paths, which find does not redirect the
  // way serve_asset does.
  for (std::string missing : {"/assets/file-500.js", "/assets/file-1.j", "", "/"}) {
    EXPECT_EQ(built.table.find(missing), nullptr) << missing;
  }
}

TEST(AssetTable, AnEmptyTableServesNothing) {
  // A default table has no entries, so even / finds no entry page to fall back to.
  EXPECT_FALSE(serve_asset(AssetTable{}, "/").has_value());
}

TEST(AssetTable, TheEmbeddedTableHasTheEntryPage) {
  const AssetTable& table = embedded_asset_table();
  const AssetEntry* entry = table.find("/index.html");
  ASSERT_NE(entry, nullptr);
  EXPECT_NE(text(decompress_asset(*entry)).find("<"), std::string::npos);
  for (const auto& hash : table.script_hashes) {
    EXPECT_EQ(hash.substr(0, 8), "'sha256-");
    // Each hash is the 8-character prefix, 44 base64 characters for a 32-byte SHA-256 digest, and
    // a closing quote, 53 characters in all.
    EXPECT_EQ(hash.size(), 8u + 44u + 1u);
  }
  EXPECT_FALSE(table.script_hashes.empty());
}
