#include "lib/system_calls.hpp"
#include "lib/download_names.hpp"

#include <fcntl.h>

#include "lib/new_files.hpp"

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
  const FileDescriptor folder_fd = system_calls::open_folder_to_reach(folder);
  if (folder_fd.get() < 0) return std::nullopt;
  const NumberedFile file = create_numbered_file(folder_fd, name.substr(0, dot), name.substr(dot));
  if (file.outcome != NumberedFile::Outcome::created) return std::nullopt;
  return folder / file.name;
}

}  // namespace tormelbrook
