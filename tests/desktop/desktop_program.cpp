/*
 * Test helpers that run the program under WebKitWebDriver and drive it through a WebDriver
 * session. open_session starts the driver on a free port, opens a session and waits for the page;
 * every later execute, click or invoke goes through that session, and close_session ends it and
 * stops the driver. DesktopProgram has the driver launch a shell wrapper, which writes the
 * program's pid, inspector address, standard error and exit code as files in the test's home
 * folder. pid, running, wait_for_exit and standard_error only read those files. The free functions
 * read /proc, build small PDFs and run a program without WebDriver.
 */
#include "desktop_program.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tormelbrook::e2e {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Binding loopback port 0 makes the kernel choose an unused port; getsockname reads back which one
// it was. The socket is then closed and the port is returned in host byte order for
// WebKitWebDriver's --port.
int free_port() {
  int socket_fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(socket_fd);
    throw std::runtime_error("no free port");
  }
  ::close(socket_fd);
  return ntohs(address.sin_port);
}

// The current environment with `changes` applied; an empty value removes a variable.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& changes) {
  // The result comes out sorted by name because it is built from a map. Environment entries
  // without '=' are dropped. Because an empty value means removal, no variable can be set to the
  // empty string. Example: changes {HOME=/tmp/h, DISPLAY=""} replace HOME and drop DISPLAY.
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    auto equals = text.find('=');
    if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : changes) {
    if (value.empty()) {
      merged.erase(key);
    } else {
      merged[key] = value;
    }
  }
  std::vector<std::string> out;
  for (const auto& [key, value] : merged) out.push_back(key + "=" + value);
  return out;
}

// The child's stdin is /dev/null. Its stdout is appended to `output` (created with mode 0600), and
// stderr is duplicated from it, so both streams land in one file. The char pointers point into the
// caller's strings, which outlive the call. The caller must reap the returned pid with stop or
// waitpid.
int spawn(const std::vector<std::string>& argv_text, const std::vector<std::string>& env_text,
          const fs::path& output) {
  std::vector<char*> argv;
  for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error) throw std::runtime_error("cannot start " + argv_text[0]);
  return pid;
}


// The process gets `signal`, then up to 100 polls 20 ms apart, about 2 s, wait for it to end. A
// nonzero waitpid result, whether the reaped pid or an error, ends the wait. Otherwise SIGKILL and
// a blocking wait follow. The pid <= 0 guard skips the -1 of a process never started, which kill
// would otherwise treat as "every process".
void stop(int pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

// The exit code is written to a temporary file and then renamed, so a reader that sees exit-code
// never reads it half written. wait_for_exit and running depend on this.
constexpr const char* WRAPPER = R"(#!/bin/sh
# Starts the program for WebKitWebDriver and keeps its exit code and standard error for the test.
"$TORMELBROOK_E2E_UNDER_TEST" "$@" 2>"$TORMELBROOK_E2E_DIR/stderr" &
echo $! > "$TORMELBROOK_E2E_DIR/pid"
echo "$WEBKIT_INSPECTOR_SERVER" > "$TORMELBROOK_E2E_DIR/inspector"
wait $!
echo $? > "$TORMELBROOK_E2E_DIR/exit-code.tmp" && mv "$TORMELBROOK_E2E_DIR/exit-code.tmp" "$TORMELBROOK_E2E_DIR/exit-code"
)";

}  // namespace

// The condition is polled every 50 ms, with one last check after the deadline so a condition that
// comes true at the very end still counts. With a zero timeout the loop never runs and the
// condition is checked exactly once.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

void PageSession::open_session(const std::vector<std::string>& driver_arguments,
                               const std::map<std::string, std::string>& environment, const json& capabilities,
                               const fs::path& log, std::chrono::seconds wait_for_program) {
  // The order matters: the driver must answer /status as ready before a session is asked for, and
  // execute needs session_ set.
  const int port = free_port();
  std::vector<std::string> argv{"WebKitWebDriver", "--port=" + std::to_string(port)};
  argv.insert(argv.end(), driver_arguments.begin(), driver_arguments.end());
  driver_pid_ = spawn(argv, environment_with(environment), log);
  driver_.emplace("http://127.0.0.1:" + std::to_string(port));
  // While the driver is not yet listening the request throws, and that counts as not ready.
  if (!eventually([&] {
        try {
          return driver_->request("GET", "/status", nullptr, 2).value("ready", false);
        } catch (const std::exception&) {
          return false;
        }
      })) {
    throw std::runtime_error("WebKitWebDriver did not start");
  }
  json created;
  // A program that runs already may not listen yet: ask again until it does.
  eventually(
      [&] {
        // `created` keeps the last answer, so after the wait it says whether any try succeeded.
        // With the default zero wait_for_program only one try is made.
        created = driver_->request("POST", "/session", {{"capabilities", {{"alwaysMatch", capabilities}}}}, 60);
        return !WebDriverClient::is_error(created);
      },
      wait_for_program);
  if (WebDriverClient::is_error(created)) throw std::runtime_error("no WebDriver session: " + created.dump());
  session_ = created["sessionId"].get<std::string>();
  // An error answer is not a boolean, so it counts as not loaded.
  if (!eventually([&] {
        json ready = execute("return document.readyState === 'complete' && !!window.tormelbrookShell");
        return ready.is_boolean() && ready.get<bool>();
      })) {
    throw std::runtime_error("the page did not load");
  }
}

// Deleting the session is best effort, so an already dead program or driver does not stop the
// destructor from stopping the driver process.
void PageSession::close_session() {
  if (driver_ && !session_.empty()) {
    try {
      driver_->request("DELETE", "/session/" + session_, nullptr, 5);
    } catch (const std::exception&) {
    }
  }
  stop(driver_pid_, SIGTERM);
}

DesktopProgram::DesktopProgram(ProgramOptions options) {
  // owner_all makes the wrapper executable for the driver, which is given it as the browser
  // binary.
  fs::path wrapper = home() / "start-program.sh";
  std::ofstream(wrapper) << WRAPPER;
  fs::permissions(wrapper, fs::perms::owner_all);

  std::map<std::string, std::string> changes{
      {"HOME", home().string()},
      {"XDG_DATA_HOME", (home() / "data").string()},
      {"XDG_CONFIG_HOME", (home() / "config").string()},
      {"XDG_CACHE_HOME", (home() / "cache").string()},
      {"TORMELBROOK_AUTOMATION", "1"},
      {"TORMELBROOK_E2E_UNDER_TEST", fs::absolute(options.binary).string()},
      {"TORMELBROOK_E2E_DIR", home().string()},
  };
  // The options are applied last, so they override the home-folder variables; an empty value
  // removes a variable.
  for (const auto& [key, value] : options.environment) changes[key] = value;
  try {
    open_session({}, changes,
                 {{"webkitgtk:browserOptions", {{"binary", wrapper.string()}, {"args", options.arguments}}}},
                 home() / "driver.log");
  } catch (const std::exception& e) {
    // The program's standard error is added because it usually says why the page never came up.
    throw std::runtime_error(std::string(e.what()) + "\n" + standard_error());
  }
}

// The session and driver go first, then the program if the wrapper has not yet recorded its exit,
// then the window manager if one was started.
DesktopProgram::~DesktopProgram() {
  close_session();
  if (running()) stop(pid(), SIGKILL);
  stop(window_manager_pid_, SIGTERM);
}

std::string DesktopProgram::inspector_address() const {
  // The wrapper's echo leaves a trailing newline, which is stripped here.
  std::string text = read_file(home() / "inspector");
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

AttachedProgram::AttachedProgram(const std::string& inspector_address, const fs::path& log) {
  // The empty change map passes the test's own environment to the driver. Up to 30 s of session
  // attempts cover a program that is still starting its inspector.
  open_session({"--target=" + inspector_address}, {},
               {{"webkitgtk:browserOptions", {{"targetAddress", inspector_address}}}}, log, std::chrono::seconds(30));
}

AttachedProgram::~AttachedProgram() { close_session(); }

json PageSession::execute(const std::string& script, const json& args) {
  return driver_->request("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", args}});
}

json PageSession::execute_async(const std::string& script, const json& args) {
  return driver_->request("POST", "/session/" + session_ + "/execute/async", {{"script", script}, {"args", args}});
}

json PageSession::command(const std::string& method, const std::string& path, const json& body) {
  // A GET is sent with a null body whatever `body` holds.
  return driver_->request(method, "/session/" + session_ + path, method == "GET" ? json(nullptr) : body);
}

bool PageSession::click(const std::string& name, const std::string& within) {
  // WebKitGTK's automation cannot simulate the mouse under GTK 4 ("unsupported operation"): the
  // element's own click() does what a click does, the page's handlers and a link's navigation.
  static const std::string script = R"JS(
    const [name, within] = arguments;
    const root = within ? document.querySelector(within) : document;
    const found = root && [...root.querySelectorAll('button, [role="tab"], a[href]')].find(
      (element) => (element.getAttribute('aria-label') ?? element.textContent.trim()) === name && !element.disabled);
    if (!found) return false;
    found.scrollIntoView({ block: 'center' });
    // After this script has answered: a click that ends the program must not end the answer.
    setTimeout(() => found.click(), 50);
    return true;
  )JS";
  // Each try queries the page again, so a button that appears later is found. Only a boolean true
  // answer counts as clicked; error answers do not.
  bool clicked = false;
  eventually([&] {
    const json answer = execute(script, json::array({name, within}));
    clicked = answer == true;
    // A click that ends the program can lose its own answer, and WebDriver then deletes the
    // session: no later try can answer either.
    return clicked || (WebDriverClient::is_error(answer) && answer.value("error", "") == "invalid session id");
  });
  return clicked;
}

std::string PageSession::status_line() {
  // A missing status element gives '', and a non-string answer, such as a WebDriver error, gives
  // "" too.
  json text = execute("return document.querySelector('.statusbar .status-text')?.textContent ?? ''");
  return text.is_string() ? text.get<std::string>() : "";
}

SmallFileSystem::SmallFileSystem(const fs::path& folder, const std::string& options) : folder_(folder) {
  fs::create_directories(folder);
  // The options string is passed as tmpfs mount data. A failed mount only sets ready to false, and
  // the destructor unmounts only when ready.
  ready = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
  // MNT_DETACH unmounts even while files on it are still open.
  if (ready) ::umount2(folder_.c_str(), MNT_DETACH);
}

// Each offset is taken before an object's "n 0 obj" line, as the cross-reference table needs. The
// header is 15 bytes, so the first entry reads "0000000015 00000 n ". Entry 0 is the free head
// with generation 65535, and /Size counts it.
std::string pdf_of_objects(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string pdf_with_words(const std::vector<std::string>& words) {
  // Object 2, the page tree, stays empty until the loop knows the page numbers.
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const auto& word : words) {
    // Each word adds a page object and then its content stream. With two words, pages 4 and 6 get
    // contents 5 and 7, and Kids becomes "4 0 R 6 0 R ".
    const std::size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    const std::string content = "BT /F1 24 Tf 72 760 Td (Seite " + word + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(words.size()) + " >>";
  return pdf_of_objects(objects);
}

InvokeResult PageSession::invoke(const std::string& command, const std::optional<std::string>& args_json) {
  static const std::string script = R"JS(
    const [command, argsText, done] = arguments;
    const call = argsText === null ? window.tormelbrookShell.invoke(command)
                                   : window.tormelbrookShell.invoke(command, JSON.parse(argsText));
    call.then(value => done({ resolved: true, value: JSON.stringify(value) }),
              error => done({ resolved: false, rejectionType: typeof error, rejection: String(error) }));
  )JS";
  // The arguments travel as text and are parsed in the page, so values and key order stay as
  // written. std::nullopt becomes null, and the script then calls invoke with the command alone.
  json answer = execute_async(script, json::array({command, args_json ? json(*args_json) : json(nullptr)}));
  if (WebDriverClient::is_error(answer)) throw std::runtime_error("invoke " + command + ": " + answer.dump());
  InvokeResult result;
  result.resolved = answer["resolved"].get<bool>();
  if (result.resolved) {
    // JSON.stringify of undefined yields undefined, which does not arrive as a string, so it is
    // recorded as "undefined".
    result.value_json = answer["value"].is_string() ? answer["value"].get<std::string>() : "undefined";
  } else {
    result.rejection = answer["rejection"].get<std::string>();
    result.rejection_type = answer["rejectionType"].get<std::string>();
  }
  return result;
}

void DesktopProgram::close_window_like_a_user() {
  // The window manager is started once, and its pid is kept so the destructor can stop it.
  if (window_manager_pid_ < 0) {
    window_manager_pid_ = spawn({"openbox", "--sm-disable"}, environment_with({}), home() / "openbox.log");
  }
  bool asked = eventually([&] {
    // Each try is reaped before its exit status is read. Any nonzero exit leads to another try
    // until eventually's timeout.
    int pid = spawn({"wmctrl", "-c", "Tormelbrook PDF"}, environment_with({}), home() / "wmctrl.log");
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  });
  if (!asked) throw std::runtime_error("the window manager could not ask the window to close");
}

bool DesktopProgram::window_listed() {
  const fs::path listing = home() / "windows.txt";
  // spawn appends to the output file, so a listing left by an earlier call must be removed first.
  fs::remove(listing);
  int pid = spawn({"wmctrl", "-l"}, environment_with({}), listing);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // wmctrl ends with an X error when a window goes away between listing it and reading its title,
  // which is just when a closing window is asked about: that answer is "not known yet".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return true;
  return read_file(listing).find("Tormelbrook PDF") != std::string::npos;
}

std::vector<int> DesktopProgram::web_content_processes() const {
  // Walk /proc for descendants of the program.
  std::map<int, std::pair<int, std::string>> processes;  // pid -> parent, name
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_file(entry.path() / "stat");
    // The name sits between the first '(' and the last ')', because a name may itself contain ')'.
    // State and parent pid follow after ") ".
    auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    int parent;
    rest >> state >> parent;
    if (state == 'Z') continue;
    processes[std::stoi(name)] = {parent, stat.substr(open + 1, close - open - 1)};
  }
  const int program = pid();
  std::vector<int> found;
  for (const auto& [process, info] : processes) {
    if (info.second != "WebKitWebProces") continue;  // the kernel keeps 15 characters
    // The walk climbs parents until pid 1 or an unknown pid. count is checked first, so operator[]
    // never inserts during the iteration. Example: program 100, launcher 200, web process 300: the
    // parent of 300 is 200, whose parent is 100, so 300 is found.
    for (int ancestor = info.first; ancestor > 1 && processes.count(ancestor); ancestor = processes[ancestor].first) {
      if (ancestor == program) {
        found.push_back(process);
        break;
      }
    }
  }
  return found;
}

std::vector<int> DesktopProgram::kill_web_content_process() {
  std::vector<int> processes = web_content_processes();
  // SIGKILL gives the processes no chance to clean up. The returned list may be empty.
  for (int process : processes) ::kill(process, SIGKILL);
  return processes;
}

int DesktopProgram::pid() const {
  std::string text = read_file(home() / "pid");
  // An empty file, as before the wrapper has written it, gives -1.
  return text.empty() ? -1 : std::stoi(text);
}

bool DesktopProgram::running() const {
  int program = pid();
  // A present exit-code file means the wrapper has seen the program end. kill with signal 0 only
  // checks that the pid still exists.
  return program > 0 && !fs::exists(home() / "exit-code") && ::kill(program, 0) == 0;
}

std::optional<int> DesktopProgram::wait_for_exit(std::chrono::seconds timeout) {
  if (!eventually([&] { return fs::exists(home() / "exit-code"); }, timeout)) return std::nullopt;
  // The rename in the wrapper ensures the file read here is complete.
  return std::stoi(read_file(home() / "exit-code"));
}

std::string DesktopProgram::standard_error() const { return read_file(home() / "stderr"); }

std::vector<int> processes_running(const fs::path& program) {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    // Unreadable links, such as those of other users' processes, are skipped. fs::path equality
    // compares lexically, so `program` must be spelled as the kernel reports it.
    if (!error && exe == program) found.push_back(std::stoi(name));
  }
  return found;
}

std::vector<std::string> arguments_of(int pid) {
  const std::string text = read_file(fs::path("/proc") / std::to_string(pid) / "cmdline");
  std::vector<std::string> arguments;
  // Arguments are separated by NULs. A trailing NUL ends the loop because start reaches the size,
  // and a last argument without one is taken whole through npos. Example: "a\0b\0" gives {"a",
  // "b"}.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

std::pair<int, std::string> run_directly(const fs::path& binary, const std::vector<std::string>& arguments,
                                         const std::map<std::string, std::string>& environment) {
  const TemporaryFolder folder;
  std::vector<std::string> argv{binary.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int pid = spawn(argv, environment_with(environment), folder.path() / "output");
  int status = 0;
  // Only this pid's reap counts as ended. A program still running after 30 s is killed, and so is
  // one ended by a signal; both give -1.
  bool ended = eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30));
  if (!ended) stop(pid, SIGKILL);
  // The output is read before the temporary folder goes out of scope at return.
  return {ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(folder.path() / "output")};
}

}  // namespace tormelbrook::e2e
