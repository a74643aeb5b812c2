#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/test_files.hpp"
#include "webdriver_client.hpp"

namespace tormelbrook::e2e {

// The file helpers the unit tests use too.
using test_files::read_file;
using test_files::TemporaryFolder;

// How a page call of the shell ended.
struct InvokeResult {
  bool resolved = false;
  std::string value_json;  // the resolved value as the page's JSON.stringify wrote it (key order kept)
  std::string rejection;   // the rejection, when it was a string
  std::string rejection_type;  // typeof the rejection value ("string" is the only correct one)
};

struct ProgramOptions {
  std::filesystem::path binary = TORMELBROOK_E2E_PROGRAM;  // the test build with its own test page
  std::vector<std::string> arguments{};
  std::map<std::string, std::string> environment{};  // added to or replacing the test's own
};

// A WebDriver session with the program's page: scripts, and calls of the shell.
class PageSession {
 public:
  PageSession() = default;
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // window.tormelbrookShell.invoke(command, args) in the page; `args_json` is parsed in the page,
  // and std::nullopt leaves the argument out.
  InvokeResult invoke(const std::string& command, const std::optional<std::string>& args_json = "{}");
  // Runs a script in the page (WebDriver "execute sync") and answers its value.
  nlohmann::json execute(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // Runs a script whose last argument is the callback that ends it.
  nlohmann::json execute_async(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // Any other WebDriver command of this session, for example "/window/handles" (path after the session).
  nlohmann::json command(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nlohmann::json::object());

  // Clicks the enabled button, tab or link whose accessible name (its label, else its text) is
  // `name`, inside `within` (a selector) when given; waits for it as `eventually` does. False
  // when there was none, or when the session ended on the way.
  bool click(const std::string& name, const std::string& within = "");
  // The application's status line.
  std::string status_line();

 protected:
  // Starts WebKitWebDriver with `driver_arguments`, opens a session with `capabilities` and waits
  // until the page has loaded with the shell's bridge in place. A session that cannot be had is
  // asked for again for `wait_for_program` (a program that is still starting).
  void open_session(const std::vector<std::string>& driver_arguments, const std::map<std::string, std::string>& environment,
                    const nlohmann::json& capabilities, const std::filesystem::path& log,
                    std::chrono::seconds wait_for_program = std::chrono::seconds(0));
  void close_session();

  int driver_pid_ = -1;
  std::optional<WebDriverClient> driver_;
  std::string session_;
};

// The desktop program started under WebKitWebDriver with TORMELBROOK_AUTOMATION=1, in a home
// folder of its own (HOME and the XDG folders point into it). Needs a display: run under xvfb-run.
class DesktopProgram : public PageSession {
 public:
  explicit DesktopProgram(ProgramOptions options = {});
  ~DesktopProgram();

  // Asks the window manager to close the window, as a user's click on the close button does.
  void close_window_like_a_user();
  // Whether the window manager still lists the program's window; only after
  // close_window_like_a_user, which starts the window manager.
  bool window_listed();
  // The program's exit code once it has ended, or nothing after the timeout.
  std::optional<int> wait_for_exit(std::chrono::seconds timeout = std::chrono::seconds(60));
  bool running() const;
  // The program's web content processes (they sit below a sandbox launcher).
  std::vector<int> web_content_processes() const;
  // Ends the program's web content processes as a crash would; answers the ones it ended.
  std::vector<int> kill_web_content_process();
  std::string standard_error() const;
  int pid() const;
  const std::filesystem::path& home() const { return home_.path(); }
  // Where WebKitWebDriver reached the program ("127.0.0.1:port"); a program it starts, which
  // inherits the environment, listens there too once this one has ended.
  std::string inspector_address() const;

 private:
  TemporaryFolder home_;
  int window_manager_pid_ = -1;
};

// A session with a program that runs already (one that another program started), reached where
// it listens for WebDriver.
class AttachedProgram : public PageSession {
 public:
  AttachedProgram(const std::string& inspector_address, const std::filesystem::path& log);
  ~AttachedProgram();
};

// A file system of the test's own on `folder` (tmpfs), unmounted at the end; `ready` is false
// where this test may not mount.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& folder, const std::string& options);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool ready;

 private:
  std::filesystem::path folder_;
};

// A PDF made of the given objects (object n is objects[n - 1]; object 1 the catalog), with its cross-reference table.
std::string pdf_of_objects(const std::vector<std::string>& objects);
// A PDF whose page n shows "Seite " and the n-th word, with a correct cross-reference table.
std::string pdf_with_words(const std::vector<std::string>& words);

// The processes that run `program` (their /proc/<pid>/exe), and a process's arguments.
std::vector<int> processes_running(const std::filesystem::path& program);
std::vector<std::string> arguments_of(int pid);

// Polls `condition` until it holds or the timeout passes. The timeout only ends a wait for what
// never comes, so it is as long as a loaded machine may need for what does.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs a program with arguments and environment outside WebDriver; answers exit code and stderr.
std::pair<int, std::string> run_directly(const std::filesystem::path& binary, const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment);

}  // namespace tormelbrook::e2e
