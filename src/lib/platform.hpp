#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the core needs of the platform. The Linux backend (src/platform/linux) implements these
// on GTK and WebKit; tests fake them. Every call here is made on the UI thread unless it says so.
namespace tormelbrook {

// Runs work on the UI thread, the only thread that may touch windows and web views.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // May be called from any thread; the work runs on a later turn of the event loop.
  virtual void post(std::function<void()> work) = 0;
};

// A window whose whole content is one web view, as the main window is.
class WebViewWindow {
 public:
  virtual ~WebViewWindow() = default;
  virtual std::string label() const = 0;
  // Queues a close request to the event loop; it is raised later exactly like a user's close.
  virtual bool request_close() = 0;
  // Hands the script to the web view at once; nothing is awaited.
  virtual bool evaluate_script(std::string_view script) = 0;
  // The toolkit's own window object (a GtkWindow on Linux), to own dialogs; null when there is none.
  virtual void* native_handle() const { return nullptr; }
  // Whether our own page is shown and its process answers, so that it can ask about a close.
  virtual bool page_can_answer() const { return true; }
};

// Hands an address to the system (web pages to the browser, mail links to the mail program).
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // True when the opening program was started; it is not waited for.
  virtual bool open(std::string_view url) = 0;
};

// Ends or restarts the process. Callable from any thread.
class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  [[noreturn]] virtual void exit(int code) = 0;
  // Returns only when the restart could not be started.
  virtual void restart() = 0;
};

// Starts a downloaded installer, not waited for. True means it was started; the update service
// then ends the program. Called on a worker of the task runtime.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  virtual bool start(const std::string& file, const std::string& parameters) = 0;
};

// A program this one started, which confirms when its first start-up has succeeded
// (update/start_confirmation.hpp).
class StartedProgram {
 public:
  enum class Confirmation { confirmed, ended, timed_out };
  virtual ~StartedProgram() = default;
  // Waits until the program confirms, ends without confirming, or `limit` passes.
  virtual Confirmation wait_for_confirmation(std::chrono::milliseconds limit) = 0;
  // Ends a program that did not confirm, and what it started.
  virtual void stop() = 0;
};

// Starts a program file, detached: it outlives this process, which is about to end. Null when it
// could not be started. Called on a thread of the task runtime.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual std::unique_ptr<StartedProgram> start(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments) = 0;
};

// An event of a window, as the window-event handler sees it.
struct WindowEvent {
  enum class Kind { CloseRequested, Destroyed, Other };
  Kind kind = Kind::Other;
  bool close_prevented = false;

  void prevent_close() { close_prevented = true; }
};

}  // namespace tormelbrook
