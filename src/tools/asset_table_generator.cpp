// Embeds the front end's built files: every file below the given folder is Brotli-compressed
// into one blob, and a table with a perfect-hash lookup and the script hashes is written as C++.
// A replacement puts a file of the desktop build in place of one of the folder's (the licence
// list that also names the program's own libraries).
// Usage: asset_table_generator <dist folder> <output stem> [--replace <key>=<file>]...
//        (writes stem.bin, stem.S, stem.cpp)
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/asset_table.hpp"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return bytes.str();
}

std::string compress(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string script_hash(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

std::string cpp_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool is_script(const std::string& key) {
  auto ends_with = [&](std::string_view suffix) {
    return key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  return ends_with(".js") || ends_with(".mjs");
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) try {
  std::map<std::string, fs::path> replacements;
  for (int i = 3; i + 1 < argc && std::string_view(argv[i]) == "--replace"; i += 2) {
    const std::string replacement = argv[i + 1];
    const std::size_t equals = replacement.find('=');
    if (equals == std::string::npos) throw std::runtime_error("a replacement is <key>=<file>: " + replacement);
    replacements[replacement.substr(0, equals)] = replacement.substr(equals + 1);
  }
  if (argc < 3 || argc != 3 + 2 * static_cast<int>(replacements.size())) {
    std::cerr << "usage: asset_table_generator <dist folder> <output stem> [--replace <key>=<file>]...\n";
    return 2;
  }
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  const fs::path dist = argv[1];
  const std::string stem = argv[2];
  if (!fs::is_directory(dist)) throw std::runtime_error(dist.string() + " is missing: build the front end first");

  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back("/" + fs::relative(entry.path(), dist).generic_string(), entry.path());
  }
  for (auto& [key, path] : files) {
    if (auto replacement = replacements.find(key); replacement != replacements.end()) {
      path = replacement->second;
      replacements.erase(replacement);
    }
  }
  if (!replacements.empty()) throw std::runtime_error(replacements.begin()->first + " is no file of " + dist.string());
  std::sort(files.begin(), files.end());
  if (std::none_of(files.begin(), files.end(), [](const auto& f) { return f.first == "/index.html"; })) {
    throw std::runtime_error(dist.string() + " has no index.html: build the front end first");
  }

  // Brotli at its highest quality takes most of a minute for the whole front end on one processor:
  // the files are compressed side by side, the largest first, and laid out in name order as before.
  std::vector<std::string> contents(files.size());
  std::vector<std::string> compressed_contents(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) contents[i] = read_file(files[i].second);
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return contents[a].size() > contents[b].size(); });
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  auto compress_next = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < order.size() && !failed;) {
      try {
        compressed_contents[order[i]] = compress(contents[order[i]]);
      } catch (...) {
        if (!failed.exchange(true)) failure = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> workers;
    const unsigned count = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned i = 0; i < count; ++i) workers.emplace_back(compress_next);
  }
  if (failure) std::rethrow_exception(failure);

  std::string blob;
  std::ostringstream entries;
  std::vector<std::string> keys;
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& key = files[i].first;
    const std::string& bytes = contents[i];
    const std::string& compressed = compressed_contents[i];
    entries << "    {" << cpp_string(key) << ", tormelbrook_embedded_asset_blob + " << blob.size() << ", "
            << compressed.size() << ", " << bytes.size() << "},\n";
    blob += compressed;
    keys.push_back(key);
    if (is_script(key)) hashes.push_back(script_hash(bytes));
  }
  tormelbrook::PerfectHash hash = tormelbrook::build_perfect_hash(keys);

  auto join = [](const auto& values, auto format) {
    std::ostringstream out;
    for (const auto& value : values) out << format(value) << ", ";
    return out.str();
  };
  auto number = [](std::uint32_t n) { return std::to_string(n); };
  std::ostringstream cpp;
  cpp << "// Generated from dist/ by asset_table_generator; not to be edited.\n"
      << "#include \"lib/asset_table.hpp\"\n\n"
      << "extern \"C\" const std::uint8_t tormelbrook_embedded_asset_blob[];\n\n"
      << "namespace tormelbrook {\nnamespace {\n"
      << "const AssetEntry ENTRIES[] = {\n" << entries.str() << "};\n"
      << "const std::uint32_t DISPLACEMENTS[] = {" << join(hash.displacements, number) << "};\n"
      << "const std::uint32_t SLOTS[] = {" << join(hash.slots, number) << "};\n"
      << "const std::string_view SCRIPT_HASHES[] = {" << join(hashes, cpp_string) << "\"\"};\n"
      << "}  // namespace\n\n"
      << "const AssetTable& embedded_asset_table() {\n"
      << "  static const AssetTable table{ENTRIES, DISPLACEMENTS, SLOTS,\n"
      << "                                std::span(SCRIPT_HASHES, " << hashes.size() << ")};\n"
      << "  return table;\n}\n\n}  // namespace tormelbrook\n";

  const fs::path bin = stem + ".bin";
  std::ostringstream assembly;
  assembly << "  .section .rodata\n  .global tormelbrook_embedded_asset_blob\n"
           << "  .type tormelbrook_embedded_asset_blob, @object\n  .balign 16\n"
           << "tormelbrook_embedded_asset_blob:\n  .incbin " << cpp_string(fs::absolute(bin).string()) << "\n"
           << "  .byte 0\n  .section .note.GNU-stack,\"\",@progbits\n";

  write_file(bin, blob);
  write_file(stem + ".S", assembly.str());
  write_file(stem + ".cpp", cpp.str());
  std::cout << "embedded " << files.size() << " files, " << blob.size() << " bytes compressed\n";
  return 0;
} catch (const std::exception& e) {
  std::cerr << "asset_table_generator: " << e.what() << '\n';
  return 1;
}
