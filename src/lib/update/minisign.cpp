/*
 * Checks minisign signatures on downloaded update packages with libsodium. The key and signature
 * arrive as Base64 of their file text, which is decoded strictly, checked as UTF-8, split into
 * lines and parsed into a public key and a signature. verify_minisign then compares key ids,
 * checks the data signature and checks the global signature over the signature and its trusted
 * comment. The data signature covers a streamed BLAKE2b-512 digest for "ED" and the raw bytes for
 * "Ed". verify_package_signature runs these in that order and finally matches the version named in
 * the trusted comment against the announced one. Each step returns a Failure with a short text,
 * and success is only ever true.
 */
#include "lib/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "lib/unicode_text.hpp"
#include "lib/update/semantic_version.hpp"

namespace tormelbrook::update {
namespace {

constexpr std::string_view UNTRUSTED_PREFIX = "untrusted comment: ";
constexpr std::string_view TRUSTED_PREFIX = "trusted comment: ";

bool sodium_ready() {
  // The static is set on the first call alone, so sodium_init runs once and later calls return the
  // stored result.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Lines end in LF, optionally preceded by CR; a final line without LF counts too.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Empty text gives no lines, "a\r\nb" gives "a" and "b", and "a\n" gives only "a" because the
  // loop stops once nothing is left.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The settings and the manifest carry the key and signature files as Base64 of their UTF-8 text.
Expected<std::string> decode_file_text(std::string_view base64, const std::string& what) {
  auto bytes = decode_canonical_base64(base64);
  if (!bytes) return Failure{what + " is not canonical Base64"};
  // The bytes are taken as chars unchanged, so the UTF-8 check rejects, for example, a lone 0xFF
  // byte.
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return Failure{what + " is not UTF-8 text"};
  return text;
}

template <std::size_t N>
void copy_bytes(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& source, std::size_t offset) {
  // The caller must have checked the source size: the reads below take offsets 2+8 and 10+32 of 42
  // bytes, 2+8 and 10+64 of 74, and 0+64 of 64, each ending exactly at the vector's end.
  std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_canonical_base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  // libsodium refuses missing padding, foreign characters and non-zero stray bits.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  // The buffer holds text.size()/4*3+3 bytes. The 56 characters of a key line give 45, room for
  // its 42 decoded bytes, and `length` receives the real count.
  std::size_t length = 0;
  const char* end = nullptr;
  // Requiring `end` to reach the text's last character refuses anything after the Base64 that
  // libsodium stopped before, such as a trailing space.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

Expected<MinisignPublicKey> read_minisign_public_key(std::string_view file_text) {
  auto lines = split_lines(file_text);
  // Only the first line's prefix and the second line are read, and further lines are ignored.
  if (lines.size() < 2 || !lines[0].starts_with(UNTRUSTED_PREFIX)) return Failure{"not a minisign public key"};
  auto bytes = decode_canonical_base64(lines[1]);
  // The 42 bytes are two algorithm letters, an 8-byte key id at offset 2 and a 32-byte Ed25519 key
  // at offset 10.
  if (!bytes || bytes->size() != 42) return Failure{"the public key line is not a key"};
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return Failure{"the public key is not an Ed25519 key"};
  MinisignPublicKey key;
  copy_bytes(key.key_id, *bytes, 2);
  copy_bytes(key.key, *bytes, 10);
  return key;
}

Expected<MinisignSignature> read_minisign_signature(std::string_view file_text) {
  auto lines = split_lines(file_text);
  // Line three is the trusted comment and line four the global signature.
  if (lines.size() < 4 || !lines[0].starts_with(UNTRUSTED_PREFIX) || !lines[2].starts_with(TRUSTED_PREFIX)) {
    return Failure{"not a minisign signature"};
  }
  auto bytes = decode_canonical_base64(lines[1]);
  // The 74 bytes are two algorithm letters, an 8-byte key id and a 64-byte signature.
  if (!bytes || bytes->size() != 74) return Failure{"the signature line is not a signature"};
  MinisignSignature signature;
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
    signature.prehashed = false;
  } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    signature.prehashed = true;
  } else {
    return Failure{"unknown signature algorithm"};
  }
  copy_bytes(signature.key_id, *bytes, 2);
  copy_bytes(signature.signature, *bytes, 10);
  // The text after the prefix is kept byte for byte, because the global signature covers exactly
  // those bytes.
  signature.trusted_comment = std::string(lines[2].substr(TRUSTED_PREFIX.size()));
  auto global = decode_canonical_base64(lines[3]);
  if (!global || global->size() != 64) return Failure{"the global signature line is not a signature"};
  copy_bytes(signature.global_signature, *global, 0);
  return signature;
}

Expected<bool> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                              const ByteSource& data) {
  if (!sodium_ready()) return Failure{"libsodium could not be initialised"};
  // Key ids are compared before any hashing, so a signature from another key fails with its own
  // message.
  if (key.key_id != signature.key_id) return Failure{"the signature was made with another key"};

  int verified;
  if (signature.prehashed) {
    // The digest is taken piece by piece: a large package need not be in memory.
    crypto_generichash_state state;
    // This is unkeyed BLAKE2b with a 64-byte output, the digest an "ED" signature covers.
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    const bool read = for_each_piece(data, 0, data.size(), [&state](std::span<const std::uint8_t> piece) {
      return crypto_generichash_update(&state, piece.data(), piece.size()) == 0;
    });
    if (!read) return Failure{"the package cannot be read"};
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    // The legacy kind signs the bytes themselves, which Ed25519 takes whole.
    std::vector<std::uint8_t> whole;
    std::span<const std::uint8_t> bytes;
    // In-memory data is verified in place. A file-backed source is read whole into `whole`, which
    // outlives `bytes` because the span points into it.
    if (auto in_memory = data.in_memory()) {
      bytes = *in_memory;
    } else {
      whole.resize(data.size());
      if (!data.read(0, whole)) return Failure{"the package cannot be read"};
      bytes = whole;
    }
    verified = crypto_sign_verify_detached(signature.signature.data(), bytes.data(), bytes.size(), key.key.data());
  }
  // crypto_sign_verify_detached returns 0 only for a matching signature.
  if (verified != 0) return Failure{"the signature does not match the data"};

  // The global message is the 64 signature bytes followed directly by the trusted comment text,
  // with no separator.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return Failure{"the global signature does not match the trusted comment"};
  }
  return true;
}

Expected<bool> verify_minisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                              std::span<const std::uint8_t> data) {
  // The span is wrapped as a MemoryBytes source, so both overloads share one path.
  return verify_minisign(key, signature, MemoryBytes(data));
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  constexpr std::string_view field_prefix = "version:";
  while (true) {
    // Fields are tried left to right and the first one starting with "version:" wins. For example,
    // "a:1\tversion:2.0\tversion:3" gives "2.0", and a bare "version:" gives an empty text.
    std::size_t tab = trusted_comment.find('\t');
    std::string_view field = trusted_comment.substr(0, tab);
    if (field.starts_with(field_prefix)) return std::string(field.substr(field_prefix.size()));
    if (tab == std::string_view::npos) return std::nullopt;
    trusted_comment.remove_prefix(tab + 1);
  }
}

bool signed_version_matches(std::string_view signed_text, std::string_view update_version) {
  auto signed_semver = parse_semantic_version(strip_leading_v(signed_text));
  auto update_semver = parse_semantic_version(strip_leading_v(update_version));
  // When either side fails to parse, the texts must match exactly, so "beta" agrees only with
  // "beta".
  if (signed_semver && update_semver) return *signed_semver == *update_semver;
  return signed_text == update_version;
}

Expected<bool> verify_package_signature(const ByteSource& package, std::string_view signature_base64,
                                       std::string_view pubkey_base64, std::string_view update_version,
                                       bool require_signed_version) {
  // The key is read before the signature, and the first failure's text is passed on unchanged.
  auto key_text = decode_file_text(pubkey_base64, "the public key");
  if (!key_text) return Failure{key_text.error()};
  auto key = read_minisign_public_key(*key_text);
  if (!key) return Failure{key.error()};

  auto signature_text = decode_file_text(signature_base64, "the signature");
  if (!signature_text) return Failure{signature_text.error()};
  auto signature = read_minisign_signature(*signature_text);
  if (!signature) return Failure{signature.error()};

  auto verified = verify_minisign(*key, *signature, package);
  if (!verified) return Failure{verified.error()};

  auto version = signed_version(signature->trusted_comment);
  // The version is looked at only after both signatures hold. A signature naming no version passes
  // unless one is required.
  if (!version) {
    if (require_signed_version) return Failure{"the signature names no version"};
    return true;
  }
  // A version that is present is always compared, even when `require_signed_version` is false.
  if (!signed_version_matches(*version, update_version)) return Failure{"the package was signed for another version"};
  return true;
}

Expected<bool> verify_package_signature(std::span<const std::uint8_t> package, std::string_view signature_base64,
                                       std::string_view pubkey_base64, std::string_view update_version,
                                       bool require_signed_version) {
  return verify_package_signature(MemoryBytes(package), signature_base64, pubkey_base64, update_version,
                                  require_signed_version);
}

}  // namespace tormelbrook::update
