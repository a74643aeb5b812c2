// Whatever name the page suggests, the cleaned name is a plain, visible file name ending in ".pdf".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "lib/file_name_cleaning.hpp"
#include "lib/unicode_text.hpp"

using namespace tormelbrook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = clean_pdf_file_name(std::string_view(reinterpret_cast<const char*>(data), size));
  FUZZ_CHECK(is_valid_utf8(name));
  FUZZ_CHECK(name.size() > 4 && name.ends_with(".pdf"));
  const std::u32string base = utf8_to_scalars(std::string_view(name).substr(0, name.size() - 4));
  FUZZ_CHECK(!base.empty());
  // Never hidden, never with a path, a character Windows forbids or a control character.
  FUZZ_CHECK(base.front() != U'.' && !is_unicode_white_space(base.front()) && !is_unicode_white_space(base.back()));
  for (char32_t c : base) {
    FUZZ_CHECK(c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0x2028 && c != 0x2029 && c != 0x202E && c != 0x2066);
    FUZZ_CHECK(std::u32string_view(U"\"*/:<>?\\|").find(c) == std::u32string_view::npos);
  }
  // Cleaning a clean name changes nothing.
  FUZZ_CHECK(clean_pdf_file_name(name) == name);
  return 0;
}
