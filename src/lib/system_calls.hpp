#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/file_descriptor.hpp"

// The calls of the operating system that the core needs beyond the standard library. The Linux
// implementation is platform/linux/linux_system_calls.cpp. A call that answers a FileDescriptor
// owning nothing, or false, leaves errno set.
namespace tormelbrook::system_calls {

// Runs `job` on a new thread with the given stack and a name, and waits for it. Answers the
// cause when the thread cannot be started.
std::optional<std::string> run_on_own_thread(const char* name, std::size_t stack_bytes, std::function<void()> job);

// Opens `folder` (links followed; it must be a directory) only to reach what is in it: no right
// on the folder itself is needed.
FileDescriptor open_folder_to_reach(const std::filesystem::path& folder);
// Opens the folder `name` in the open `folder`, or the folder at `path`, to read and to create in;
// never through a link at its last name.
FileDescriptor open_folder_in(const FileDescriptor& folder, const char* name);
FileDescriptor open_folder(const std::filesystem::path& path);
// Makes the folder `name` in the open `folder` with the given permissions; false (errno EEXIST)
// also when something has that name already.
bool make_folder_in(const FileDescriptor& folder, const char* name, unsigned permissions);
// Whether this process, as the user it runs as, may create and remove names in `folder`.
bool may_change_names_in(const std::filesystem::path& folder);

// Opens `path` for reading, without waiting on a device or a pipe that has no writer.
FileDescriptor open_to_read(const std::filesystem::path& path);
// The open file's length when it is a regular file.
std::optional<std::uint64_t> size_if_regular(const FileDescriptor& file);
// Reads what the file gives next, at most `into.size()` bytes: how many, 0 at its end, nothing
// when reading fails.
std::optional<std::size_t> read_some(const FileDescriptor& file, std::span<std::uint8_t> into);
// Fills `into` from `offset` of the file; false when those bytes cannot all be read.
bool read_at(const FileDescriptor& file, std::uint64_t offset, std::span<std::uint8_t> into);
// Writes all of `bytes`; false when the file system takes no more, also after a part of them.
bool write_all(const FileDescriptor& file, std::span<const std::uint8_t> bytes);

// Creates `name` in the open `folder` and opens it for writing, only when nothing has that name:
// not a file, a folder or a link, even one that leads nowhere.
FileDescriptor create_new_file_in(const FileDescriptor& folder, const char* name, unsigned permissions);
// The same for a path (a relative one from the working folder).
FileDescriptor create_new_file(const std::filesystem::path& path, unsigned permissions);
// Removes the file `name` in the open `folder`.
bool remove_file_in(const FileDescriptor& folder, const char* name);
// Creates a new file, readable and writable by the user only, under `pattern` with its last six
// characters "XXXXXX" replaced by ones no file in that folder has; `pattern` then holds the name.
FileDescriptor create_file_from_pattern(std::string& pattern);
// A new file in `folder`, open for reading and writing, that never has a name, or (where the file
// system has no such files) whose name is gone at once: only this process reaches it, and it is
// gone once closed.
FileDescriptor create_unnamed_file(const std::filesystem::path& folder);

bool set_permissions(const FileDescriptor& file, unsigned permissions);
// Waits until what was written to the file is on the disk.
bool sync(const FileDescriptor& file);
// Puts the folder's names (a rename in it) on the disk as far as it can; a folder that cannot be
// opened is left as it is.
void sync_folder(const std::filesystem::path& folder);

// A second handle of the same open file, sharing its position.
FileDescriptor duplicate(const FileDescriptor& file);
// A C stream over `file`, which it then owns and closes; null (and `file` closed) when none can
// be made.
std::FILE* open_stream(FileDescriptor file, const char* mode);

// The descriptor this process was started with under `number` (decimal, above the standard
// three), made to close when this process starts another program. Owns nothing when `number`
// names no open descriptor.
FileDescriptor take_inherited_descriptor(std::string_view number);

enum class Exchange { exchanged, unsupported, failed };

// Swaps the two names in one step. `unsupported` where the file system cannot exchange names;
// `failed` (errno set) for any other failure.
Exchange exchange_names(const std::filesystem::path& first, const std::filesystem::path& second);

}  // namespace tormelbrook::system_calls
