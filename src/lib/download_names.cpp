#include "lib/download_names.hpp"

#include <cerrno>
#include <cstdio>

namespace tormelbrook {

std::string download_file_name(std::string_view suggested) {
  std::size_t separator = suggested.find_last_of("/\\");
  if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
  std::string name;
  for (char c : suggested) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) name += c;
  }
  if (name.empty() || name == "." || name == "..") return "Download";
  return name;
}

std::optional<std::filesystem::path> reserve_free_file(const std::filesystem::path& folder, std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  const std::string stem(name.substr(0, dot));
  const std::string extension(name.substr(dot));
  for (int number = 1; number <= 999; ++number) {
    std::filesystem::path candidate =
        folder / (number == 1 ? stem + extension : stem + " (" + std::to_string(number) + ")" + extension);
    // "x": create only, fail when the name exists, so nothing is ever overwritten.
    if (std::FILE* file = std::fopen(candidate.c_str(), "wbx")) {
      std::fclose(file);
      return candidate;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace tormelbrook
