#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_outcome.hpp"
#include "lib/update/byte_source.hpp"

namespace tormelbrook::update {

using KeyId = std::array<std::uint8_t, 8>;

// The key line of a minisign public-key file.
struct MinisignPublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

// A minisign signature file: "Ed" signs the bytes themselves, "ED" their BLAKE2b-512 digest.
struct MinisignSignature {
  bool prehashed = false;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Standard Base64 with "=" padding, no other characters, no stray bits.
std::optional<std::vector<std::uint8_t>> decode_canonical_base64(std::string_view text);

// Both take the text of the file itself (untrusted-comment line first).
Expected<MinisignPublicKey> read_minisign_public_key(std::string_view file_text);
Expected<MinisignSignature> read_minisign_signature(std::string_view file_text);

// The key must have made the signature, the signature must hold for the data, and the global
// signature must hold for the signature and its trusted comment.
Expected<bool> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                              const ByteSource& data);
Expected<bool> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                              std::span<const std::uint8_t> data);

// The version text after "version:" in the first TAB-separated field of the trusted comment
// that begins with it.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Whether the version named in a signature agrees with the announced one: as semantic versions
// when both read as such (after leading letters "v"), else as texts.
bool signed_version_matches(std::string_view signed_text, std::string_view update_version);

// The whole check of a downloaded package: `pubkey` and `signature` are the Base64 texts of a
// public-key file and a signature file, as the settings and the manifest carry them.
Expected<bool> verify_package_signature(const ByteSource& package, std::string_view signature_base64,
                                       std::string_view pubkey_base64, std::string_view update_version,
                                       bool require_signed_version);
Expected<bool> verify_package_signature(std::span<const std::uint8_t> package, std::string_view signature_base64,
                                       std::string_view pubkey_base64, std::string_view update_version,
                                       bool require_signed_version);

}  // namespace tormelbrook::update
