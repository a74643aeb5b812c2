#include "lib/update/start_confirmation.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace tormelbrook::update {

namespace {

std::atomic<int> confirmation_fd{-1};

}  // namespace

std::optional<int> start_confirmation_fd(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->size() > 9) return std::nullopt;
  int fd = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') return std::nullopt;
    fd = fd * 10 + (c - '0');
  }
  if (fd <= 2 || ::fcntl(fd, F_GETFD) < 0) return std::nullopt;
  return fd;
}

void take_start_confirmation() {
  const std::string name(START_CONFIRMATION_VARIABLE);
  const char* value = std::getenv(name.c_str());
  const std::optional<int> fd = start_confirmation_fd(value ? std::optional<std::string>(value) : std::nullopt);
  ::unsetenv(name.c_str());
  if (!fd) return;
  ::fcntl(*fd, F_SETFD, FD_CLOEXEC);
  confirmation_fd = *fd;
}

void confirm_start() {
  const int fd = confirmation_fd.exchange(-1);
  if (fd < 0) return;
  const char confirmed = '1';
  while (::write(fd, &confirmed, 1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace tormelbrook::update
