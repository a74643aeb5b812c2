#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "lib/app_config.hpp"
#include "lib/command_outcome.hpp"
#include "lib/folder_dialog.hpp"
#include "lib/invocation.hpp"
#include "lib/platform.hpp"
#include "lib/startup_pdfs.hpp"
#include "lib/task_runtime.hpp"

namespace tormelbrook {

class Application;

// A part of the application that is set up when the application is built (the update component,
// the process component). A setup that throws stops the start.
class Component {
 public:
  virtual ~Component() = default;
  virtual void setup(const CompiledAppConfig& config) = 0;
};

// What a long command gives back on its worker: the outcome, with which the dispatcher settles the
// call, or nothing when the rest of the command went on elsewhere and settles the call itself.
using TaskAnswer = std::optional<CommandOutcome>;

// What a task command gets: the call's arguments and calling window to read, and the application.
// It runs on a worker of the task runtime.
struct TaskCall {
  Invocation& invocation;
  Application& app;

  // The calling window, or the framework's text when the caller is no web-view window.
  Expected<std::shared_ptr<WebViewWindow>> calling_window() const;

  // Hands the rest of the command to the runtime's blocking pool, which settles the call with what
  // `rest` returns. For every wait on the user, the network or the disk: the worker goes free at
  // once, so no command waits behind another.
  [[nodiscard]] TaskAnswer continue_blocking(std::function<CommandOutcome()> rest) const;
};

// The body of a long command: reads its own arguments, does its work off the UI thread, and
// answers (see TaskAnswer).
using TaskCommand = std::function<TaskAnswer(TaskCall&)>;

// The rejection of a command whose body failed unexpectedly (threw).
std::string task_failure_text(std::string_view command, std::string_view cause);

// The three commands that run as tasks. An empty slot answers like a command without handler.
struct TaskCommandTable {
  TaskCommand save_pdfs_to_folder;
  TaskCommand check_for_update;
  TaskCommand install_update;
};

// Fills the table with the commands this program has; see task_commands.cpp.
void register_task_commands(TaskCommandTable& table);

// What the platform provides to a running application. All pointers stay valid for its life.
struct PlatformServices {
  UiThread* ui_thread = nullptr;
  UrlOpener* url_opener = nullptr;
  ProcessControl* process = nullptr;
  InstallerLauncher* installer_launcher = nullptr;  // where updates come as Windows installers
  ProgramStarter* program_starter = nullptr;        // where an update replaces the program file
  // The program's own file, or nothing when it cannot be determined. Callable from any thread.
  std::function<std::optional<std::filesystem::path>()> executable_path;
  // The framework's clean-up right before the process ends for an installer; may be empty.
  std::function<void()> cleanup_before_exit;
  // The web-view window of a label, or null.
  std::function<std::shared_ptr<WebViewWindow>(const std::string& label)> webview_window;
  // A new folder dialog for one save; called on a blocking-pool thread.
  std::function<std::unique_ptr<FolderDialogBackend>()> folder_dialog;
};

// Collects what the application is made of before it runs.
class ApplicationBuilder {
 public:
  void manage(std::unique_ptr<StartupPdfs> state) { startup_pdfs_ = std::move(state); }
  void add_component(std::string name, std::unique_ptr<Component> component);
  void set_task_commands(TaskCommandTable table) { task_commands_ = std::move(table); }
  // Workers of the task runtime; 0: one per core, at least two.
  void set_task_workers(std::size_t workers) { task_workers_ = workers; }
  // The budget of `take_startup_pdfs` on this machine.
  void set_startup_pdf_budget(StartupPdfBudget budget) { startup_pdf_budget_ = budget; }

  // Sets up the components with the configuration. Throws std::runtime_error with the cause when
  // the application cannot be built.
  std::unique_ptr<Application> build(CompiledAppConfig config, PlatformServices services);

 private:
  std::unique_ptr<StartupPdfs> startup_pdfs_;
  std::vector<std::pair<std::string, std::unique_ptr<Component>>> components_;
  TaskCommandTable task_commands_;
  std::size_t task_workers_ = 0;
  StartupPdfBudget startup_pdf_budget_{1ULL << 30};
};

// The application handle: what commands reach through the framework.
class Application {
 public:
  const CompiledAppConfig& config() const { return config_; }
  StartupPdfs& startup_pdfs() { return *startup_pdfs_; }
  StartupPdfBudget startup_pdf_budget() const { return startup_pdf_budget_; }
  // Whether the page last reported unsaved changes: written by the page's commands, read when a
  // window is asked to close, and dropped when the page's process ends.
  bool has_unsaved_changes() const { return unsaved_changes_.load(); }
  void set_unsaved_changes(bool has_unsaved) { unsaved_changes_.store(has_unsaved); }
  // The names of the files the page last reported open, kept to be named again if its process ends.
  void set_open_files(std::vector<std::string> names) {
    const std::lock_guard lock(open_files_mutex_);
    open_files_ = std::move(names);
  }
  std::vector<std::string> take_open_files() {
    const std::lock_guard lock(open_files_mutex_);
    return std::exchange(open_files_, {});
  }
  TaskRuntime& task_runtime() { return *task_runtime_; }
  const TaskCommandTable& task_commands() const { return task_commands_; }
  const PlatformServices& platform() const { return services_; }
  std::shared_ptr<WebViewWindow> webview_window(const std::string& label) const {
    return services_.webview_window ? services_.webview_window(label) : nullptr;
  }

  // A registered component by type, or null.
  template <class T>
  T* component() const {
    for (const auto& [name, component] : components_) {
      if (auto* found = dynamic_cast<T*>(component.get())) return found;
    }
    return nullptr;
  }

 private:
  friend class ApplicationBuilder;
  Application() = default;

  CompiledAppConfig config_;
  std::unique_ptr<StartupPdfs> startup_pdfs_;
  std::vector<std::pair<std::string, std::unique_ptr<Component>>> components_;
  TaskCommandTable task_commands_;
  PlatformServices services_;
  std::unique_ptr<TaskRuntime> task_runtime_;
  StartupPdfBudget startup_pdf_budget_{1ULL << 30};
  std::atomic<bool> unsaved_changes_{false};
  std::mutex open_files_mutex_;
  std::vector<std::string> open_files_;
};

}  // namespace tormelbrook
