/*
 * Decides from the arguments alone whether the program prints help or its version and ends,
 * checking help first so it wins when both flags are given.
 */
#include "lib/command_line_info.hpp"

#include <algorithm>

#include "lib/product.hpp"
#include "lib/startup_pdfs.hpp"

namespace tormelbrook {

std::optional<std::string> command_line_answer(const std::vector<std::string>& arguments, std::string_view version) {
  const auto given = [&](std::initializer_list<std::string_view> names) {
    // Scanning starts after the program path, and the min keeps an empty list from stepping past
    // its end. Each argument must equal a flag exactly, so "--help=1" or "--HELP" counts as
    // nothing.
    return std::any_of(arguments.begin() + std::min<std::size_t>(1, arguments.size()), arguments.end(),
                       [&](const std::string& argument) {
                         return std::find(names.begin(), names.end(), argument) != names.end();
                       });
  };
  if (given({"--help", "-h"})) {
    return "Aufruf: " + std::string(PACKAGE_NAME) + " [PDF-DATEI …]\n"
           "\n"
           + std::string(PRODUCT_NAME) + " – ein einfaches, barrierearmes PDF-Werkzeug. Ihre Dateien bleiben auf Ihrem Gerät.\n"
           "Die genannten PDF-Dateien (bis zu " + std::to_string(MOST_STARTUP_PDFS) +
           ", je höchstens 100 MB) öffnen sich gleich beim Start.\n"
           "\n"
           "  --help     zeigt diese Hilfe\n"
           "  --version  zeigt die Version\n";
  }
  if (given({"--version"})) return std::string(PRODUCT_NAME) + " " + std::string(version) + "\n";
  return std::nullopt;
}

}  // namespace tormelbrook
