#include "lib/new_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tormelbrook {

int create_new_file(int folder_fd, const char* name, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

NumberedFile create_numbered_file(int folder_fd, std::string_view stem, std::string_view ending) {
  for (int number = 1; number <= LAST_COPY_NUMBER; ++number) {
    std::string name(stem);
    if (number > 1) name += " (" + std::to_string(number) + ")";
    name += ending;
    const int fd = create_new_file(folder_fd, name.c_str(), 0666);
    if (fd >= 0) return {NumberedFile::Outcome::created, FileDescriptor(fd), std::move(name)};
    if (errno != EEXIST) return {NumberedFile::Outcome::not_created, FileDescriptor(), {}};
  }
  return {NumberedFile::Outcome::all_taken, FileDescriptor(), {}};
}

}  // namespace tormelbrook
