// The signature and key reader: the manifest's signature text and the package, checked against a
// fixed key. Input: the signature file's text, a line "--", then the package's bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "lib/update/minisign.hpp"

using namespace tormelbrook::update;

namespace {

// A throw-away key made for these seeds; its secret half was never kept.
constexpr std::string_view PUBLIC_KEY_FILE =
    "untrusted comment: minisign public key E7534135357EFA22\n"
    "RWQi+n41NUFT58/4ooNPvh1/0v1yuAcqJf1aoV2A5/JSHo1XG0nRP6Y6\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t separator = input.find("\n--\n");
  const std::string_view signature_text = input.substr(0, separator);
  const std::string_view package = separator == std::string_view::npos ? std::string_view() : input.substr(separator + 4);

  (void)read_minisign_public_key(input);
  auto key = read_minisign_public_key(PUBLIC_KEY_FILE);
  FUZZ_CHECK(key);
  auto signature = read_minisign_signature(signature_text);
  if (!signature) return 0;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()), package.size());
  auto verified = verify_minisign(*key, *signature, bytes);
  if (auto version = signed_version(signature->trusted_comment)) (void)signed_version_matches(*version, "0.4.0");
  if (verified) {
    // Only the key's own signatures hold: a changed byte must break it.
    if (!package.empty()) {
      std::string changed(package);
      changed[0] = static_cast<char>(changed[0] ^ 1);
      FUZZ_CHECK(!verify_minisign(*key, *signature,
                                  std::span(reinterpret_cast<const std::uint8_t*>(changed.data()), changed.size())));
    }
  }
  return 0;
}
