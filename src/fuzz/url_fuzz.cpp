// The URL reader and the endpoint placeholders: any text, any version.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "lib/update/url.hpp"

using namespace tormelbrook::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = parse_absolute_url(text);
  if (url) {
    // The normalised form reads again as itself.
    auto again = parse_absolute_url(url->text);
    FUZZ_CHECK(again && again->text == url->text && again->scheme == url->scheme);
    (void)parse_absolute_url(fill_endpoint_placeholders(url->text, {percent_encode_version(text), "windows", "x86_64", "nsis"}));
  }
  const std::string encoded = percent_encode_version(text);
  for (char c : encoded) {
    const auto byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 0x20 && byte < 0x7F && c != '+');
  }
  return 0;
}
