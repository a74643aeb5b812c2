// The version reader: what reads as a semantic version writes back as the same version, and the
// order is a total order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "lib/update/rfc3339.hpp"
#include "lib/update/semantic_version.hpp"

using namespace tormelbrook::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)parse_rfc3339_date_time(text);
  const std::size_t half = text.find('\n');
  const std::string_view first = strip_leading_v(text.substr(0, half));
  auto a = parse_semantic_version(first);
  if (!a) return 0;
  FUZZ_CHECK(to_string(*a) == first);
  FUZZ_CHECK(parse_semantic_version(to_string(*a)) == a);
  FUZZ_CHECK(compare(*a, *a) == std::strong_ordering::equal);
  if (half == std::string_view::npos) return 0;
  auto b = parse_semantic_version(strip_leading_v(text.substr(half + 1)));
  if (!b) return 0;
  FUZZ_CHECK((compare(*a, *b) < 0) == (compare(*b, *a) > 0));
  FUZZ_CHECK((compare(*a, *b) == 0) == (*a == *b));
  return 0;
}
