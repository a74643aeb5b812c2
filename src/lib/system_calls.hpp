#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lib/file_descriptor.hpp"

// The calls of the operating system that the core needs beyond the standard library and plain
// POSIX files. The Linux implementation is platform/linux/linux_system_calls.cpp.
namespace tormelbrook::system_calls {

// Runs `job` on a new thread with the given stack and a name, and waits for it. Answers the
// cause when the thread cannot be started.
std::optional<std::string> run_on_own_thread(const char* name, std::size_t stack_bytes, std::function<void()> job);

// Opens `folder` (links followed; it must be a directory) only to reach what is in it: no right
// on the folder itself is needed. Owns nothing when it cannot be opened, with errno set.
FileDescriptor open_folder_to_reach(const std::filesystem::path& folder);

// A new file in `folder`, open for reading and writing, that never has a name, or (where the file
// system has no such files) whose name is gone at once: only this process reaches it, and it is
// gone once closed. Owns nothing when it cannot be made, with errno set.
FileDescriptor create_unnamed_file(const std::filesystem::path& folder);

enum class Exchange { exchanged, unsupported, failed };

// Swaps the two names in one step. `unsupported` where the file system cannot exchange names;
// `failed` (errno set) for any other failure.
Exchange exchange_names(const std::filesystem::path& first, const std::filesystem::path& second);

}  // namespace tormelbrook::system_calls
