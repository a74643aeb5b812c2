#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "desktop_program.hpp"
#include "program_starter.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;
using json = nlohmann::json;

// The window as a user meets it: a real mouse (xdotool's pointer on the X server) over the shipped
// program's window, GTK's tooltips and GTK's open dialog.
namespace {

std::string run(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

// The X windows of the program that are mapped: the main window, and a tooltip or dialog while
// one shows.
std::size_t visible_windows() {
  std::istringstream ids(run("xdotool search --onlyvisible --class de.tormelbrook.pdf 2>/dev/null"));
  std::size_t count = 0;
  for (std::string id; ids >> id;) ++count;
  return count;
}

// Sets variables of this process for one test, and puts them back.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
      const char* before = std::getenv(name.c_str());
      before_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : before_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// Moves the real pointer; the page's view of it finds where the web view lies on the screen.
class Pointer {
 public:
  explicit Pointer(DesktopProgram& program) : program_(program) {
    program_.execute("window.__pointer = null; addEventListener('mousemove', (e) => { window.__pointer = [e.clientX, e.clientY]; }, true); return null;");
    run("xdotool mousemove 400 300");
    EXPECT_TRUE(eventually([&] { return program_.execute("return window.__pointer").is_array(); })) << "no mouse reached the page";
    const json at = program_.execute("return window.__pointer");
    dx_ = 400 - at[0].get<int>();
    dy_ = 300 - at[1].get<int>();
  }

  // Onto the middle of the element that `selector` finds (in the page's coordinates); with
  // `click`, a click there at once, as a quick hand clicks.
  void move_to(const std::string& selector, bool click = false) {
    const json box = program_.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];",
                                      json::array({selector}));
    run("xdotool mousemove " + std::to_string(static_cast<int>(box[0].get<double>()) + dx_) + " " +
        std::to_string(static_cast<int>(box[1].get<double>()) + dy_) + (click ? " click 1" : ""));
  }

 private:
  DesktopProgram& program_;
  int dx_ = 0, dy_ = 0;
};

}  // namespace

// A click whose button opens something over it (here "Einstellungen" in the top bar, whose
// dialog then lies under the mouse) leaves no tooltip behind: WebKit, which learns what lies under
// the mouse only when it moves, showed the button's tooltip again over the dialog's close button.
// Once the mouse moves, tooltips come as before.
TEST(DesktopWindow, ATooltipNeverOutlivesItsButton) {
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM});
  ASSERT_TRUE(eventually([&] { return program.status_line().starts_with("Bereit"); }));
  const std::string settings = "button[title^='Einstellungen, Ansicht']";
  Pointer pointer(program);
  // Clicked before its tooltip shows: GTK's tooltip comes after the click, with WebKit's text of
  // the button that is no longer under the mouse.
  pointer.move_to(settings, true);
  ASSERT_TRUE(eventually([&] { return program.execute("return !!document.querySelector('.panel-close-btn')") == true; }));
  // GTK shows a tooltip half a second after the mouse came to rest: ten times that passes without.
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(visible_windows(), 1u) << "a tooltip shows over the dialog its button opened";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Tooltips come as before once the mouse has left the window (GTK's own rule after a click)
  // and comes back onto a button.
  run("xdotool mousemove 1900 1060");
  pointer.move_to(".panel-close-btn");
  EXPECT_TRUE(eventually([] { return visible_windows() == 2; }));
}

// The page's file input opens GTK's chooser with the program's own title; a PDF typed into it
// is chosen. (Under WebDriver, WebKit's automation answers file choosers itself: this program runs
// without it, driven by the keyboard, and says through its start confirmation that its page is up.)
TEST(DesktopWindow, TheOpenDialogIsTheProgramsOwn) {
  TemporaryFolder home;
  const fs::path pdf = home.write("Brief.pdf", pdf_with_words({"EINS"}));
  ScopedEnvironment environment({{"HOME", home.path().string()},
                                 {"XDG_DATA_HOME", (home.path() / "data").string()},
                                 {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                 {"XDG_CACHE_HOME", (home.path() / "cache").string()}});
  // A window manager places the dialog over the window, as on a desktop.
  tormelbrook::linux_host::SpawnProgramStarter starter;
  auto window_manager = starter.start("/usr/bin/openbox", {"--sm-disable"});
  auto program = starter.start(TORMELBROOK_SHIPPED_PROGRAM, {});
  ASSERT_TRUE(program);
  ASSERT_EQ(program->wait_for_confirmation(std::chrono::seconds(90)), tormelbrook::StartedProgram::Confirmation::confirmed);

  // The start screen has "PDF bearbeiten" in focus, and its intake screen the button that opens
  // the chooser: Return, then the space bar, each once the screen before has come (which only the
  // dialog shows from outside, so the pair is pressed again until it does).
  run("xdotool mousemove 600 400");
  const auto dialog_shown = [] { return !run("xdotool search --onlyvisible --name 'PDF-Datei' 2>/dev/null").empty(); };
  for (int attempt = 0; attempt < 10 && !dialog_shown(); ++attempt) {
    run("xdotool key Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!dialog_shown()) run("xdotool key space");
    eventually(dialog_shown, std::chrono::milliseconds(1500));
  }
  if (!eventually(dialog_shown)) {
    FAIL() << "no dialog \"PDF-Datei öffnen\"";
  }
  std::istringstream ids(run("xdotool search --onlyvisible --name 'PDF-Datei' 2>/dev/null"));
  std::string id;
  ids >> id;
  EXPECT_EQ(run("xdotool getwindowname " + id), "PDF-Datei öffnen\n");
  run("gm import -window root " + (home.path() / "dialog.png").string());
  if (const char* keep = std::getenv("TORMELBROOK_TEST_SCREENSHOTS")) fs::copy_file(home.path() / "dialog.png", fs::path(keep) / "open-dialog.png", fs::copy_options::overwrite_existing);

  // Typed as a path, as a user may; the dialog closes with the choice.
  run("xdotool key ctrl+l && xdotool type --delay 20 '" + pdf.string() + "' && xdotool key Return");
  EXPECT_TRUE(eventually([&] { return !dialog_shown(); }));
  program->stop();
  if (window_manager) window_manager->stop();
}

// The page's process ends while a changed document is open (as when the system ends it for want
// of memory): the reloaded page says so, that the changes are lost, and names the file to open
// again; closing then ends the program without a question about changes that no longer exist.
TEST(DesktopWindow, APageWhoseProcessEndedSaysWhatWasLost) {
  TemporaryFolder files;
  const fs::path report = files.write("Bericht vom März.pdf", pdf_with_words({"EINS", "ZWEI"}));
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM, .arguments = {report.string()}});
  const auto pages = [&] { return program.execute("return document.querySelectorAll('section[data-page-index]').length") == 2; };
  ASSERT_TRUE(eventually(pages)) << program.standard_error();
  ASSERT_TRUE(program.click("Drehen"));
  ASSERT_TRUE(eventually([&] {
    return program.execute("return document.querySelector('.unsaved-pill')?.textContent === 'Ungespeichert'") == true;
  }));

  ASSERT_FALSE(program.kill_web_content_process().empty());
  // The automation session ends with the page's process: a new one reaches the reloaded page.
  AttachedProgram reloaded(program.inspector_address(), program.home() / "attached.log");
  const auto notice = [&] {
    const json text = reloaded.execute("return document.querySelector('.notice-banner')?.textContent ?? ''");
    return text.is_string() ? text.get<std::string>() : std::string();
  };
  ASSERT_TRUE(eventually([&] { return !notice().empty(); })) << program.standard_error();
  const std::string told = notice();
  EXPECT_NE(told.find("Die Anzeige der App ist unerwartet abgestürzt"), std::string::npos) << told;
  EXPECT_NE(told.find("Ungespeicherte Änderungen sind dabei verloren gegangen."), std::string::npos) << told;
  EXPECT_NE(told.find("Geöffnet war „Bericht vom März.pdf“ – bitte öffnen Sie die Datei erneut."), std::string::npos) << told;
  EXPECT_EQ(reloaded.status_line(), "Bereit – wählen Sie eine Aufgabe aus.");

  program.close_window_like_a_user();
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();
  EXPECT_EQ(read_file(report), pdf_with_words({"EINS", "ZWEI"}));
}
