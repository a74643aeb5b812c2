#pragma once

#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/test_files.hpp"

// Debian's minisign tool as the peer that makes throw-away keys and real signatures.
namespace tormelbrook::update::test_support {

inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline void run_or_throw(const std::string& command) {
  if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

inline std::string to_base64(const std::string& text) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium");
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

class MinisignPeer {
 public:
  // A new throw-away key pair.
  MinisignPeer() : public_key_(folder_.path() / "update.pub"), secret_key_(folder_.path() / "update.key") {
    run_or_throw("minisign -G -W -p " + shell_quote(public_key_.string()) + " -s " + shell_quote(secret_key_.string()));
  }
  // A key pair made elsewhere, without a password.
  MinisignPeer(std::filesystem::path public_key, std::filesystem::path secret_key)
      : public_key_(std::move(public_key)), secret_key_(std::move(secret_key)) {}

  const std::filesystem::path& public_key_path() const { return public_key_; }
  const std::filesystem::path& secret_key_path() const { return secret_key_; }

  // The settings' form: Base64 of the whole public-key file.
  std::string pubkey_base64() const { return to_base64(test_files::read_file(public_key_path())); }

  // The text of the signature file for `data`, prehashed unless `legacy`.
  std::string sign(const std::vector<std::uint8_t>& data, const std::string& trusted_comment, bool legacy = false) const {
    auto file = folder_.path() / ("package-" + std::to_string(counter_++));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
    std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                          shell_quote(secret_key_path().string()) + " -m " + shell_quote(file.string());
    if (!trusted_comment.empty()) command += " -t " + shell_quote(trusted_comment);
    run_or_throw(command);
    return test_files::read_file(file.string() + ".minisig");
  }

  // What the manifest carries: Base64 of the signature file.
  std::string sign_base64(const std::vector<std::uint8_t>& data, const std::string& trusted_comment,
                          bool legacy = false) const {
    return to_base64(sign(data, trusted_comment, legacy));
  }

 private:
  test_files::TemporaryFolder folder_;
  std::filesystem::path public_key_;
  std::filesystem::path secret_key_;
  mutable int counter_ = 0;
};

}  // namespace tormelbrook::update::test_support
