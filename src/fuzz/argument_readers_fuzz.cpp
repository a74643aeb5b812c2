// The command bridge's readers: any argument text for every command that reads one, and any
// command name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "lib/command_arguments.hpp"
#include "lib/dispatcher.hpp"
#include "lib/unicode_text.hpp"

using namespace tormelbrook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A text recognised as a command name must be 14 to 20 bytes long; any recognised name outside
  // that range fails the check.
  if (auto command = recognise_command(text)) FUZZ_CHECK(text.size() >= 14 && text.size() <= 20);

  CommandArguments files_arguments = CommandArguments::json(text);
  if (auto files = read_pdf_file_list(files_arguments)) {
    // Every file read from the list must carry a name and Base64 text that are valid UTF-8.
    for (const PdfFilePayload& file : *files) FUZZ_CHECK(is_valid_utf8(file.name) && is_valid_utf8(file.bytesBase64));
  }
  CommandArguments url_arguments = CommandArguments::json(text);
  if (auto url = read_string_argument(url_arguments, "open_external_url", "url")) FUZZ_CHECK(is_valid_utf8(*url));
  CommandArguments flag_arguments = CommandArguments::json(text);
  (void)read_bool_argument(flag_arguments, "set_unsaved_changes", "hasUnsaved");
  return 0;
}
