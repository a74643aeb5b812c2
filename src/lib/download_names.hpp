#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tormelbrook {

// The name a download is saved under: the suggested name's last component, without control
// characters; "Download" when nothing usable is left.
std::string download_file_name(std::string_view suggested);

// Creates a new, empty file in `folder` under the first free name among "stem.ext" and
// "stem (2).ext" to "stem (999).ext", as the folder save names its copies, and answers its path.
// An existing file is never touched; nothing when every name is taken or the folder cannot be
// written.
std::optional<std::filesystem::path> reserve_free_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace tormelbrook
