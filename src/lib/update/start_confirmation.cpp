/*
 * Takes the inherited write end of the start-confirmation pipe and writes one byte through it the
 * first time the page shows, recording that the page was shown.
 */
#include "lib/update/start_confirmation.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>

#include "lib/system_calls.hpp"

namespace tormelbrook::update {

namespace {

std::mutex confirmation_mutex;
FileDescriptor confirmation;
std::atomic<bool> shown{false};

}  // namespace

void take_start_confirmation() {
  const std::string name(START_CONFIRMATION_VARIABLE);
  const char* value = std::getenv(name.c_str());
  FileDescriptor taken = value ? system_calls::take_inherited_descriptor(value) : FileDescriptor();
  ::unsetenv(name.c_str());
  const std::lock_guard lock(confirmation_mutex);
  // Stored under the same lock that confirm_start takes; when the variable is absent, an empty
  // descriptor is stored.
  confirmation = std::move(taken);
}

bool page_was_shown() { return shown.load(); }

void confirm_start() {
  shown.store(true);
  FileDescriptor once;
  {
    const std::lock_guard lock(confirmation_mutex);
    // The descriptor is moved out under the lock, so only the first caller can write; every later
    // caller finds it empty and returns.
    once = std::move(confirmation);
  }
  if (!once.valid()) return;
  const std::uint8_t confirmed = '1';
  // Nothing to do when it cannot be written: the installing program then stops this one.
  system_calls::write_all(once, std::span(&confirmed, 1));
}

}  // namespace tormelbrook::update
