/*
 * Implements FileDescriptor's ownership and the system_calls layer on Linux: each call takes the
 * number out through RawDescriptor, calls the kernel directly and gives back a new owning
 * FileDescriptor, a bool or an optional instead of errno. A failed open is handed back as a
 * FileDescriptor over the negative result, which the destructor never closes. Reads, writes and
 * exclusive creates are repeated when a signal cuts them short. Every descriptor opened or taken
 * over here is marked close-on-exec, so programs this one starts inherit none of them.
 */
#include "lib/system_calls.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "raw_descriptor.hpp"

namespace tormelbrook {

// Closes the descriptor held so far, then takes the other's and leaves the other at -1 so its
// destructor closes nothing; the self check keeps a self-move from closing the number it keeps.
FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

// The object is emptied before the close, so the destructor never closes the number a second time,
// even when close fails; on an empty object close(-1) fails and this returns false.
bool FileDescriptor::close() { return ::close(std::exchange(fd_, -1)) == 0; }

}  // namespace tormelbrook

namespace tormelbrook::system_calls {

namespace {

// Both helpers go through RawDescriptor; owning also takes a negative failure result as it is.
int raw(const FileDescriptor& file) { return RawDescriptor::of(file); }
FileDescriptor owning(int fd) { return RawDescriptor::owning(fd); }

// Repeats a call that a signal cut short.
template <typename Call>
auto again_if_interrupted(Call call) {
  // Only a negative result with errno EINTR repeats; any other result, good or failed, returns
  // with errno as the call left it.
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace

// Gives back nothing when the job ran, or the system's message for the error number when the
// thread could not be made.
std::optional<std::string> run_on_own_thread(const char* name, std::size_t stack_bytes, std::function<void()> job) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return std::system_category().message(error);
  // A refused stack size is kept in error and skips the creation below, but the attributes are
  // still destroyed.
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  struct Start {
    const char* name;
    std::function<void()> job;
  };
  // The job moves into a heap block that the new thread takes over; until the creation succeeds,
  // owned still frees it.
  auto owned = std::make_unique<Start>(Start{name, std::move(job)});
  if (!error) {
    error = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
          // The thread owns the block from here, so it is freed when the job returns.
          std::unique_ptr<Start> start(static_cast<Start*>(argument));
          // Named by the thread itself, so the job never runs under the program's name.
          pthread_setname_np(pthread_self(), start->name);
          start->job();
          return nullptr;
        },
        owned.get());
  }
  pthread_attr_destroy(&attributes);
  // A failure of init reports only the message; a failure of the stack size or the creation also
  // appends the number.
  if (error) return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
  // Released only after a successful creation: the thread frees the block then, and on failure
  // owned frees it instead.
  owned.release();
  // The caller waits until the job has ended, so this runs the job with a chosen stack and name,
  // not in the background.
  pthread_join(thread, nullptr);
  return std::nullopt;
}

// O_PATH gives a handle for reaching names below the folder through the *at calls, not for reading
// it; unlike the opens below, it follows a symbolic link.
FileDescriptor open_folder_to_reach(const std::filesystem::path& folder) {
  return owning(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// O_NOFOLLOW makes a name that is a symbolic link fail instead of leading elsewhere.
FileDescriptor open_folder_in(const FileDescriptor& folder, const char* name) {
  return owning(::openat(raw(folder), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileDescriptor open_folder(const std::filesystem::path& path) {
  return owning(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool make_folder_in(const FileDescriptor& folder, const char* name, unsigned permissions) {
  return ::mkdirat(raw(folder), name, static_cast<mode_t>(permissions)) == 0;
}

// AT_EACCESS checks with the effective IDs; adding, renaming or removing entries needs both write
// and search permission on the folder.
bool may_change_names_in(const std::filesystem::path& folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

FileDescriptor open_to_read(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO or device from hanging, and O_NOCTTY keeps a terminal from
  // becoming the controlling one.
  return owning(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

// Folders, devices and pipes give nothing, so a size comes only from a regular file.
std::optional<std::uint64_t> size_if_regular(const FileDescriptor& file) {
  struct stat info {};
  if (::fstat(raw(file), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// One read, which may be short: 0 means end of file, nothing means a failure.
std::optional<std::size_t> read_some(const FileDescriptor& file, std::span<std::uint8_t> into) {
  const ssize_t got = again_if_interrupted([&] { return ::read(raw(file), into.data(), into.size()); });
  if (got < 0) return std::nullopt;
  return static_cast<std::size_t>(got);
}

// Loops until the span is full, and the file offset is not moved. Example: 10 bytes at offset 100
// of a 105-byte file: the first pread gives 5, the second 0, so this returns false.
bool read_at(const FileDescriptor& file, std::uint64_t offset, std::span<std::uint8_t> into) {
  while (!into.empty()) {
    const ssize_t got =
        again_if_interrupted([&] { return ::pread(raw(file), into.data(), into.size(), static_cast<off_t>(offset)); });
    if (got <= 0) return false;
    into = into.subspan(static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// Loops over short writes until every byte is out; a write of 0 counts as failure, so the loop
// cannot spin.
bool write_all(const FileDescriptor& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = again_if_interrupted([&] { return ::write(raw(file), bytes.data(), bytes.size()); });
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

namespace {

// O_CREAT with O_EXCL fails when the name exists, even as a dangling symbolic link, so an existing
// file is never opened or overwritten.
FileDescriptor create_new_file_at(int folder, const char* name, unsigned permissions) {
  return owning(again_if_interrupted([&] {
    return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(permissions));
  }));
}

}  // namespace

FileDescriptor create_new_file_in(const FileDescriptor& folder, const char* name, unsigned permissions) {
  return create_new_file_at(raw(folder), name, permissions);
}

bool remove_file_in(const FileDescriptor& folder, const char* name) { return ::unlinkat(raw(folder), name, 0) == 0; }

FileDescriptor create_new_file(const std::filesystem::path& path, unsigned permissions) {
  return create_new_file_at(AT_FDCWD, path.c_str(), permissions);
}

// mkostemp replaces the trailing XXXXXX of pattern in place, so the caller reads the created name
// back from pattern.
FileDescriptor create_file_from_pattern(std::string& pattern) { return owning(::mkostemp(pattern.data(), O_CLOEXEC)); }

// O_TMPFILE makes a file without a name in the folder; where the file system refuses it, a
// mkostemp file is made and its name removed at once, which leaves the same nameless descriptor.
FileDescriptor create_unnamed_file(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = (folder / ".tormelbrook-pdf-download-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  return owning(fd);
}

bool set_permissions(const FileDescriptor& file, unsigned permissions) {
  return ::fchmod(raw(file), static_cast<mode_t>(permissions)) == 0;
}

bool sync(const FileDescriptor& file) { return ::fsync(raw(file)) == 0; }

// Makes the folder's entries, such as a new or renamed name, durable; a failed open or sync is
// ignored.
void sync_folder(const std::filesystem::path& folder) {
  const FileDescriptor opened = owning(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.valid()) ::fsync(raw(opened));
}

// Gives the lowest free number at or above 0, close-on-exec like the other descriptors here.
FileDescriptor duplicate(const FileDescriptor& file) { return owning(::fcntl(raw(file), F_DUPFD_CLOEXEC, 0)); }

// When fdopen fails, file still owns the descriptor and closes it on return.
std::FILE* open_stream(FileDescriptor file, const char* mode) {
  if (!file.valid()) return nullptr;
  std::FILE* stream = ::fdopen(raw(file), mode);
  // The stream owns the descriptor from here and closes it.
  if (stream != nullptr) RawDescriptor::release(file);
  return stream;
}

// One to nine decimal digits only, so fd stays at most 999999999 and cannot overflow int. Example:
// "3" and "03" both give 3, while "3a", "" and "2" give nothing.
FileDescriptor take_inherited_descriptor(std::string_view number) {
  if (number.empty() || number.size() > 9) return {};
  int fd = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return {};
    fd = fd * 10 + (c - '0');
  }
  // 0 to 2 are refused so the standard streams are never taken, and F_GETFD fails when the number
  // is not open.
  if (fd <= 2 || ::fcntl(fd, F_GETFD) < 0) return {};
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return owning(fd);
}

// RENAME_EXCHANGE swaps two existing names in one step, so neither path is ever missing; EINVAL or
// ENOSYS mean the file system or kernel cannot swap, which the caller is told apart from other
// failures.
Exchange exchange_names(const std::filesystem::path& first, const std::filesystem::path& second) {
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) return Exchange::exchanged;
  return errno == EINVAL || errno == ENOSYS ? Exchange::unsupported : Exchange::failed;
}

}  // namespace tormelbrook::system_calls
