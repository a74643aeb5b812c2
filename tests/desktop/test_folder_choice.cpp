// The folder dialog of the end-to-end build only: no window opens, and the "user" answers as the
// test's environment says. The shipped program links GTK's chooser instead.
//   TORMELBROOK_TEST_FOLDER_CHOICE        the folder to choose; unset or empty: cancel
//   TORMELBROOK_TEST_FOLDER_CHOICE_WHEN   a file: the user answers once it exists
//   TORMELBROOK_TEST_FOLDER_CHOICE_LOG    a file that gets one line per dialog: title|label|owner
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gtk_folder_dialog.hpp"

namespace tormelbrook::linux_host {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class TestFolderChoice : public FolderDialogBackend {
 public:
  Prepared prepare() override { return Prepared::ready_without_finish; }
  bool create_dialog() override { return true; }
  bool set_folder_options() override { return true; }
  bool set_title(std::string_view title) override { return title_ = title, true; }
  bool set_accept_label(std::string_view label) override { return label_ = label, true; }
  Shown show(std::optional<OwnerWindow> owner) override {
    const std::string log = environment("TORMELBROOK_TEST_FOLDER_CHOICE_LOG");
    if (!log.empty()) {
      std::ofstream(log, std::ios::app) << title_ << "|" << label_ << "|"
                                        << (owner && owner->native ? "owner" : "none") << "\n";
    }
    // The test lets the user answer when it has done what it does meanwhile; a test that
    // never does is ended by its own time limit.
    const std::string when = environment("TORMELBROOK_TEST_FOLDER_CHOICE_WHEN");
    while (!when.empty() && !std::filesystem::exists(when)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    folder_ = environment("TORMELBROOK_TEST_FOLDER_CHOICE");
    return folder_.empty() ? Shown::cancelled : Shown::accepted;
  }
  bool take_choice() override { return true; }
  bool take_file_system_path() override { return true; }
  std::optional<std::string> path_as_text() override { return folder_; }
  void free_path() override {}
  void release_choice() override {}
  void release_dialog() override {}
  void finish() override {}

 private:
  std::string title_, label_, folder_;
};

}  // namespace

std::unique_ptr<FolderDialogBackend> make_folder_dialog(UiThread&) {
  return std::make_unique<TestFolderChoice>();
}

}  // namespace tormelbrook::linux_host
