#include "lib/new_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tormelbrook {

namespace {

FileDescriptor create_new_file_at(int folder_fd, const char* name, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

}  // namespace

FileDescriptor create_new_file_in(const FileDescriptor& folder, const char* name, mode_t mode) {
  return create_new_file_at(folder.get(), name, mode);
}

FileDescriptor create_new_file(const std::filesystem::path& path, mode_t mode) {
  return create_new_file_at(AT_FDCWD, path.c_str(), mode);
}

bool write_all(const FileDescriptor& file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

NumberedFile create_numbered_file(const FileDescriptor& folder, std::string_view stem, std::string_view ending) {
  for (int number = 1; number <= LAST_COPY_NUMBER; ++number) {
    std::string name(stem);
    if (number > 1) name += " (" + std::to_string(number) + ")";
    name += ending;
    FileDescriptor file = create_new_file_in(folder, name.c_str(), 0666);
    if (file.get() >= 0) return {NumberedFile::Outcome::created, std::move(file), std::move(name)};
    if (errno != EEXIST) return {NumberedFile::Outcome::not_created, FileDescriptor(), {}};
  }
  return {NumberedFile::Outcome::all_taken, FileDescriptor(), {}};
}

}  // namespace tormelbrook
