#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/folder_dialog.hpp"
#include "lib/invocation.hpp"
#include "lib/platform.hpp"
#include "lib/startup.hpp"
#include "lib/windows/installer_command.hpp"
#include "test_files.hpp"

namespace tormelbrook::fakes {

// The front end's files of an application that serves none.
inline const AssetTable NO_ASSETS{};

// The environment variables a test sets; every other one is unset.
class FakeEnvironment : public Environment {
 public:
  std::map<std::string, std::string> values;
  std::optional<std::string> get(std::string_view name) const override {
    auto found = values.find(std::string(name));
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
};

// Records how a call was settled.
class RecordingResponder : public Responder {
 public:
  void resolve(std::string json_text) override { outcome = {true, std::move(json_text)}; }
  void reject(std::string message) override { outcome = {false, std::move(message)}; }
  std::optional<std::pair<bool, std::string>> outcome;
};

// Lets the test wait until a task has settled the call, and tells how.
class AwaitedResponder : public Responder {
 public:
  void resolve(std::string json_text) override { settled_.set_value({true, std::move(json_text)}); }
  void reject(std::string message) override { settled_.set_value({false, std::move(message)}); }
  std::pair<bool, std::string> wait() { return outcome_.get(); }
  // How the call was settled, or nothing when it was not within `timeout`.
  std::optional<std::pair<bool, std::string>> wait_for(std::chrono::milliseconds timeout) {
    if (outcome_.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return outcome_.get();
  }

 private:
  std::promise<std::pair<bool, std::string>> settled_;
  std::shared_future<std::pair<bool, std::string>> outcome_ = settled_.get_future().share();
};

class FakeWindow : public WebViewWindow {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}
  std::string label() const override { return label_; }
  bool request_close() override {
    ++close_requests;
    return true;
  }
  bool evaluate_script(std::string_view script) override {
    scripts.emplace_back(script);
    return true;
  }
  void* native_handle() const override { return native; }
  bool page_can_answer() const override { return answers; }
  void* native = nullptr;
  bool answers = true;
  int close_requests = 0;
  std::vector<std::string> scripts;

 private:
  std::string label_;
};

class FakeUrlOpener : public UrlOpener {
 public:
  bool open(std::string_view url) override {
    opened.emplace_back(url);
    return works;
  }
  bool works = true;
  std::vector<std::string> opened;
};

// Records what it was asked to start, and answers as the test says.
class RecordingInstallerLauncher final : public InstallerLauncher {
 public:
  bool succeed = true;
  std::vector<update::InstallerCommand> started;
  std::function<void()> on_start;

  bool start(const std::string& file, const std::string& parameters) override {
    started.push_back({file, parameters});
    if (on_start) on_start();
    return succeed;
  }
};

// Records what it was asked to start; starts nothing.
class RecordingProgramStarter final : public ProgramStarter {
 public:
  struct Start {
    std::filesystem::path program;
    std::vector<std::string> arguments;
    std::string content;  // what the program file held when it was started
  };
  bool succeed = true;
  // How the started program answers; "stopped" is recorded when the program was stopped.
  StartedProgram::Confirmation confirmation = StartedProgram::Confirmation::confirmed;
  std::vector<Start> started;
  std::function<void()> on_start;
  std::function<void(const std::string&)> on_event;  // "confirmed", "ended", "timed out", "stopped"
  std::chrono::milliseconds waited_at_most{0};

  std::unique_ptr<StartedProgram> start(const std::filesystem::path& program,
                                        const std::vector<std::string>& arguments) override {
    std::ifstream file(program, std::ios::binary);
    started.push_back({program, arguments, std::string(std::istreambuf_iterator<char>(file), {})});
    if (on_start) on_start();
    if (!succeed) return nullptr;
    return std::make_unique<Started>(*this);
  }

 private:
  struct Started final : StartedProgram {
    explicit Started(RecordingProgramStarter& starter) : starter(starter) {}
    Confirmation wait_for_confirmation(std::chrono::milliseconds limit) override {
      starter.waited_at_most = limit;
      static constexpr const char* NAMES[] = {"confirmed", "ended", "timed out"};
      if (starter.on_event) starter.on_event(NAMES[static_cast<int>(starter.confirmation)]);
      return starter.confirmation;
    }
    void stop() override {
      if (starter.on_event) starter.on_event("stopped");
    }
    RecordingProgramStarter& starter;
  };
};

// Records every step of a folder dialog; each step's outcome is set by the test.
class FakeFolderDialog : public FolderDialogBackend {
 public:
  using Prepared = FolderDialogBackend::Prepared;
  using Shown = FolderDialogBackend::Shown;

  Prepared prepared = Prepared::ready;
  bool creates = true, takes_options = true, takes_title = true, takes_label = true;
  Shown shown = Shown::accepted;
  bool has_choice = true, has_path = true;
  std::optional<std::string> text = "/home/anna/Teile";

  std::vector<std::string> steps;
  std::string title, label;
  std::optional<OwnerWindow> owner;

  Prepared prepare() override { return log("prepare"), prepared; }
  bool create_dialog() override { return log("create"), creates; }
  bool set_folder_options() override { return log("options"), takes_options; }
  bool set_title(std::string_view t) override { return log("title"), title = t, takes_title; }
  bool set_accept_label(std::string_view l) override { return log("label"), label = l, takes_label; }
  Shown show(std::optional<OwnerWindow> o) override { return log("show"), owner = o, shown; }
  bool take_choice() override { return log("choice"), has_choice; }
  bool take_file_system_path() override { return log("path"), has_path; }
  std::optional<std::string> path_as_text() override { return log("text"), text; }
  void free_path() override { log("free path"); }
  void release_choice() override { log("release choice"); }
  void release_dialog() override { log("release dialog"); }
  void finish() override { log("finish"); }

 private:
  void log(const char* step) { steps.emplace_back(step); }
};

}  // namespace tormelbrook::fakes
