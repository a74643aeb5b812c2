// The Base64 decoder takes whatever the page sends; the encoder's text always decodes to its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "lib/base64_encoding.hpp"
#include "lib/payload_decoding.hpp"

using namespace tormelbrook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Expected<Bytes> decoded = decode_base64_data(text);
  if (decoded) {
    FUZZ_CHECK(decoded->size() <= size / 4 * 3);
    // What decodes re-encodes to a text that decodes to the same bytes.
    const std::string again = encode_base64_data(std::span(decoded->data(), decoded->size()));
    Expected<Bytes> redecoded = decode_base64_data(again);
    FUZZ_CHECK(redecoded && *redecoded == *decoded);
  } else {
    FUZZ_CHECK(decoded.error() == PAYLOAD_INVALID || decoded.error() == PAYLOAD_INCOMPLETE);
  }

  // The input as bytes: encoded, it decodes to exactly those bytes.
  const std::string encoded = encode_base64_data(std::span(data, size));
  FUZZ_CHECK(encoded.size() == base64_length(size));
  Expected<Bytes> round = decode_base64_data(encoded);
  FUZZ_CHECK(round && round->size() == size && std::equal(round->begin(), round->end(), data));
  return 0;
}
