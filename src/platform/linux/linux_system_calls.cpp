#include "lib/system_calls.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace tormelbrook::system_calls {

std::optional<std::string> run_on_own_thread(const char* name, std::size_t stack_bytes, std::function<void()> job) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return std::system_category().message(error);
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  struct Start {
    const char* name;
    std::function<void()> job;
  };
  auto owned = std::make_unique<Start>(Start{name, std::move(job)});
  if (!error) {
    error = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
          std::unique_ptr<Start> start(static_cast<Start*>(argument));
          // Named by the thread itself, so the job never runs under the program's name.
          pthread_setname_np(pthread_self(), start->name);
          start->job();
          return nullptr;
        },
        owned.get());
  }
  pthread_attr_destroy(&attributes);
  if (error) return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
  owned.release();
  pthread_join(thread, nullptr);
  return std::nullopt;
}

FileDescriptor open_folder_to_reach(const std::filesystem::path& folder) {
  return FileDescriptor(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

FileDescriptor create_unnamed_file(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string pattern = (folder / ".tormelbrook-pdf-download-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  return FileDescriptor(fd);
}

Exchange exchange_names(const std::filesystem::path& first, const std::filesystem::path& second) {
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) return Exchange::exchanged;
  return errno == EINVAL || errno == ENOSYS ? Exchange::unsupported : Exchange::failed;
}

}  // namespace tormelbrook::system_calls
