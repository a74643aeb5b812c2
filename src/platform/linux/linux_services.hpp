#pragma once

#include <string>
#include <vector>

#include "lib/platform.hpp"
#include "lib/startup.hpp"

namespace tormelbrook::linux_host {

// The UI thread is the one that runs GLib's default main context.
class GlibUiThread : public UiThread {
 public:
  void post(std::function<void()> work) override;
};

// The process environment; values that are no valid UTF-8 count as absent.
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) const override;
};

// Stands in for "explorer.exe": xdg-open with the address as its one argument, started without a
// shell and not waited for.
class XdgOpener : public UrlOpener {
 public:
  bool open(std::string_view url) override;
};

class LinuxProcessControl : public ProcessControl {
 public:
  explicit LinuxProcessControl(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}
  [[noreturn]] void exit(int code) override;
  void restart() override;

 private:
  std::vector<std::string> arguments_;
};

// Flushes what was written and ends the process without unwinding static objects under threads
// that may still run.
[[noreturn]] void end_process(int code);

// Memory the machine can still give, for the start-up hand-over's budget.
std::uint64_t available_memory_bytes();

// The folder downloads are saved to.
std::string downloads_folder();

}  // namespace tormelbrook::linux_host
