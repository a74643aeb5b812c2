/*
 * Drives the desktop program end to end through DesktopProgram: it invokes shell commands as the
 * page would, runs scripts in the page, closes the window like a user and reads the exit code. The
 * DesktopShell tests check the handover of startup PDFs, the application information, the form of
 * rejections, the unsaved-changes guard on close, the page's confinement to its own origin, that
 * bridge secrets stay out of page scripts, and that downloads get fresh names. The ShippedProgram
 * tests check the built program's served front end, its start failure, help and version output,
 * and a licence list that covers every library it links or needs, found through build.ninja,
 * readelf, ldconfig and dpkg.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "desktop_program.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;

namespace {

// This is the exact refusal text of open_external_url for an address that is not on its list.
const std::string NOT_ALLOWED = "Diese Adresse ist nicht freigegeben.";

}  // namespace

TEST(DesktopShell, HandsTheStartupPdfsOverOnce) {
  TemporaryFolder files;
  // The length 23 is passed explicitly, so the embedded NUL byte and the bytes after it are
  // written to the file; a plain C string would end at the NUL.
  auto first = files.write("Erster Teil.pdf", std::string("%PDF-1.4\n%\xc3\xa4\xff\x00\n1 0 obj\n", 23));
  auto second = files.write("zweiter.PDF", "%PDF-1.7\nx");
  auto ignored = files.write("notiz.txt", "not a pdf");
  // The arguments mix PDFs, a switch and a text file. The expected answer puts the skipped file
  // first and then the PDFs in argument order, with upper-case .PDF counted as a PDF.
  DesktopProgram program({.arguments = {first.string(), "--flag", ignored.string(), second.string()}});

  InvokeResult handed = program.invoke("take_startup_pdfs");
  ASSERT_TRUE(handed.resolved) << handed.rejection;
  // The file that is no PDF is named with its reason; the switch is no file.
  EXPECT_EQ(handed.value_json,
            R"([{"name":"notiz.txt","skipped":"not-pdf"},)"
            R"({"name":"Erster Teil.pdf","bytesBase64":"JVBERi0xLjQKJcOk/wAKMSAwIG9iago="},)"
            R"({"name":"zweiter.PDF","bytesBase64":"JVBERi0xLjcKeA=="}])");
  // A second take answers an empty list, so the files are handed over only once.
  InvokeResult again = program.invoke("take_startup_pdfs");
  EXPECT_TRUE(again.resolved);
  EXPECT_EQ(again.value_json, "[]");
}

TEST(DesktopShell, AnswersTheApplicationInformationInOrder) {
  DesktopProgram program;
  InvokeResult info = program.invoke("desktop_app_info", std::nullopt);
  ASSERT_TRUE(info.resolved) << info.rejection;
  // The JSON text is compared whole, so the key order (version, distribution, updaterConfigured,
  // updateEndpoint) matters as much as the values.
  EXPECT_EQ(info.value_json, R"({"version":"0.3.9","distribution":"desktop","updaterConfigured":true,"updateEndpoint":"https://www.tormelbrook.example/updates/tormelbrook-pdf/latest.json"})");
}

TEST(DesktopShell, RejectsWithPlainStringsAndRefusesUnknownCommands) {
  TemporaryFolder tools;
  // Stands in for the system's opener and records what it was given.
  tools.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
  // owner_all gives the owner read, write and execute, which is enough for the program to run this
  // script.
  fs::permissions(tools.path() / "xdg-open", fs::perms::owner_all);
  // tools comes first on PATH, so the program finds this xdg-open before any other.
  DesktopProgram program({.environment = {{"PATH", tools.path().string() + ":/usr/bin:/bin"}}});

  InvokeResult refused = program.invoke("open_external_url", R"({"url":"https://elsewhere.example/"})");
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.rejection_type, "string");
  EXPECT_EQ(refused.rejection, NOT_ALLOWED);

  InvokeResult opened = program.invoke("open_external_url", R"({"url":"https://www.tormelbrook.example/impressum.html"})");
  EXPECT_TRUE(opened.resolved) << opened.rejection;
  EXPECT_EQ(opened.value_json, "null");
  // The opener runs separately from the answer, so the record file is polled until it holds the
  // address followed by the newline that printf adds.
  EXPECT_TRUE(eventually([&] { return read_file(tools.path() / "opened") == "https://www.tormelbrook.example/impressum.html\n"; }));

  // A number where a string is expected is refused with a text that names the url field.
  InvokeResult wrong_type = program.invoke("open_external_url", R"({"url":7})");
  EXPECT_FALSE(wrong_type.resolved);
  EXPECT_EQ(wrong_type.rejection_type, "string");
  EXPECT_NE(wrong_type.rejection.find("url"), std::string::npos) << wrong_type.rejection;

  // Names are matched exactly: a changed case, a trailing space and a plugin-style name each count
  // as unknown, and the rejection repeats the name as given.
  for (std::string name : {"nope", "Desktop_app_info", "take_startup_pdfs ", "plugin:process|exit"}) {
    InvokeResult unknown = program.invoke(name);
    EXPECT_FALSE(unknown.resolved) << name;
    EXPECT_EQ(unknown.rejection_type, "string");
    EXPECT_EQ(unknown.rejection, "command " + name + " not found");
  }
  // A short command refuses an argument beyond its bound before reading it; one that takes none
  // answers whatever it was sent.
  const std::string padding(1 << 20, 'x');
  InvokeResult oversized = program.invoke("set_unsaved_changes", R"({"hasUnsaved":true,"x":")" + padding + "\"}");
  EXPECT_FALSE(oversized.resolved);
  EXPECT_EQ(oversized.rejection_type, "string");
  EXPECT_NE(oversized.rejection.find("larger than 16384 bytes"), std::string::npos) << oversized.rejection;
  // The same padding sent to desktop_app_info still resolves.
  EXPECT_TRUE(program.invoke("desktop_app_info", R"({"x":")" + padding + "\"}").resolved);

  // Raw bytes are no arguments: a command that reads one refuses them, one that takes none
  // answers; neither waits on the bytes, which do not cross at all.
  const nlohmann::json raw = program.execute_async(R"JS(
    const done = arguments[0];
    const bytes = new Uint8Array(16 << 20);
    const settle = call => call.then(value => ({ resolved: true, value }), error => ({ resolved: false, error: String(error) }));
    Promise.all([settle(window.tormelbrookShell.invoke('set_unsaved_changes', bytes)),
                 settle(window.tormelbrookShell.invoke('desktop_app_info', bytes.buffer))]).then(done);
  )JS");
  // raw[0] is the typed array sent to set_unsaved_changes, refused with a text naming raw bytes;
  // raw[1] is its 16 MiB buffer sent to desktop_app_info, which answers its usual object. settle
  // turns both outcomes into values, so Promise.all always reaches done.
  EXPECT_EQ(raw[0]["resolved"], false) << raw.dump();
  EXPECT_NE(raw[0]["error"].get<std::string>().find("raw bytes"), std::string::npos) << raw.dump();
  EXPECT_EQ(raw[1]["resolved"], true) << raw.dump();
  EXPECT_EQ(raw[1]["value"]["distribution"], "desktop") << raw.dump();

  // The whole name counts: a NUL does not end it early.
  const std::string cut(std::string("desktop_app_info\0; anything", 27));
  InvokeResult after_nul = program.invoke(cut, std::nullopt);
  EXPECT_FALSE(after_nul.resolved) << after_nul.value_json;
  EXPECT_EQ(after_nul.rejection, "command " + cut + " not found");
  // After all these refusals the program is still running.
  EXPECT_TRUE(program.running());
}

TEST(DesktopShell, ReportsAnOpenerThatCannotStart) {
  TemporaryFolder empty;
  // PATH holds only an empty folder, so no opener can be found and the launch fails.
  DesktopProgram program({.environment = {{"PATH", empty.path().string()}}});
  InvokeResult failed = program.invoke("open_external_url", R"({"url":"mailto:kontakt@tormelbrook.example"})");
  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(failed.rejection, "Der Link konnte leider nicht im Browser geöffnet werden.");
}

TEST(DesktopShell, GuardsTheCloseWhileThePageHasUnsavedChanges) {
  DesktopProgram program;
  ASSERT_TRUE(program.invoke("set_unsaved_changes", R"({"hasUnsaved":true})").resolved);

  // The text "false" is no boolean: refused, and the flag stays set.
  InvokeResult text = program.invoke("set_unsaved_changes", R"({"hasUnsaved":"false"})");
  EXPECT_FALSE(text.resolved);
  EXPECT_EQ(text.rejection_type, "string");

  program.close_window_like_a_user();
  // The page counts window.closeRequests; each user close adds one while the flag keeps the window
  // open.
  ASSERT_TRUE(eventually([&] { return program.execute("return window.closeRequests") == 1; }));
  program.close_window_like_a_user();
  ASSERT_TRUE(eventually([&] { return program.execute("return window.closeRequests") == 2; }));
  EXPECT_TRUE(program.running()) << "the window stays while the page decides";

  // Both the resolve and the reject handler call the async script's callback, so the script
  // finishes whichever way the call settles.
  program.execute_async("window.tormelbrookShell.invoke('confirm_close_window').then(arguments[0], arguments[0])");
  EXPECT_EQ(program.wait_for_exit(), 0);
  // Standard error holds nothing naming Tormelbrook for this confirmed close.
  EXPECT_EQ(program.standard_error().find("Tormelbrook"), std::string::npos);
}

TEST(DesktopShell, ClosesAtOnceWithoutUnsavedChanges) {
  DesktopProgram program;
  ASSERT_TRUE(program.invoke("set_unsaved_changes", R"({"hasUnsaved":true})").resolved);
  // The string "true" is refused too; only the boolean false that follows clears the flag, so the
  // close ends the program at once.
  InvokeResult text = program.invoke("set_unsaved_changes", R"({"hasUnsaved":"true"})");
  EXPECT_FALSE(text.resolved);
  ASSERT_TRUE(program.invoke("set_unsaved_changes", R"({"hasUnsaved":false})").resolved);
  program.close_window_like_a_user();
  EXPECT_EQ(program.wait_for_exit(), 0);
}

TEST(DesktopShell, AClearedFlagAfterAWebProcessCrashKeepsTheWindowClosable) {
  DesktopProgram program;
  ASSERT_TRUE(program.invoke("set_unsaved_changes", R"({"hasUnsaved":true})").resolved);
  // End the web content process of the program, as a crash would.
  const std::vector<int> crashed = program.kill_web_content_process();
  ASSERT_FALSE(crashed.empty());
  // The program answers the crash by clearing the flag and reloading, which starts a new web
  // process; a close that came before it had noticed the crash would still be guarded.
  ASSERT_TRUE(eventually([&] {
    for (int process : program.web_content_processes()) {
      if (std::find(crashed.begin(), crashed.end(), process) == crashed.end()) return true;
    }
    return false;
  })) << program.standard_error();
  program.close_window_like_a_user();
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();
}

TEST(DesktopShell, KeepsThePageOnItsOwnOrigin) {
  DesktopProgram program;
  // Only the top frame of our origin gets the shell, and a message without our script is refused.
  auto refused = program.execute_async(R"JS(
    const done = arguments[0];
    window.webkit.messageHandlers.tormelbrook.postMessage({ command: 'desktop_app_info', args: '{}' })
      .then(answer => done(answer), error => done(String(error)));
  )JS");
  // Posting straight to the message handler bypasses the injected bridge script, so the shell
  // answers ok false with its refusal.
  EXPECT_EQ(refused["ok"], false);
  EXPECT_EQ(refused["error"], "the caller may not reach the shell");

  auto frame = program.execute_async(R"JS(
    const done = arguments[0];
    const frame = document.createElement('iframe');
    frame.srcdoc = '<p>frame</p>';
    frame.onload = () => done(typeof frame.contentWindow.tormelbrookShell);
    document.body.appendChild(frame);
  )JS");
  // A srcdoc frame is not the top frame, so it gets no tormelbrookShell.
  EXPECT_EQ(frame, "undefined");

  // window.open answers null, so no new window is opened.
  EXPECT_EQ(program.execute("return window.open('https://elsewhere.example/') === null"), true);
  // The script returns before the navigation would take effect; the half-second wait gives it time
  // before the address is read back unchanged.
  program.execute("location.href = 'https://elsewhere.example/'; return null");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(program.execute("return location.href"), "tormelbrook://tormelbrook.localhost/index.html");

  auto frozen = program.execute(R"JS(
    const shell = window.tormelbrookShell;
    try { window.tormelbrookShell = null; } catch (e) {}
    try { shell.invoke = null; } catch (e) {}
    return [Object.isFrozen(shell), Object.keys(shell).join(','), window.tormelbrookShell === shell];
  )JS");
  // The shell object is frozen, its only key is invoke, and window.tormelbrookShell still points
  // to it after both assignments.
  EXPECT_EQ(frozen, nlohmann::json::parse(R"([true,"invoke",true])"));
}

// A page script that replaces the built-ins the bridge uses after it was injected never runs
// inside it: it sees neither the token nor the placeholder secret, and no refusal echoes what an
// argument held (32 hex digits are either secret's form).
TEST(DesktopShell, TheBridgesSecretsNeverReachThePage) {
  DesktopProgram program;
  auto seen = program.execute_async(R"JS(
    const done = arguments[0];
    const call = Function.prototype.call, apply = Function.prototype.apply, then = Promise.prototype.then;
    const isWellFormed = String.prototype.isWellFormed, stringify = JSON.stringify, push = Array.prototype.push;
    // Element 0 is the array's own from the start: the index setter below would swallow it.
    const seen = [''];
    const note = (value) => {
      try { Reflect.apply(push, seen, [typeof value === 'string' ? value : String(Reflect.apply(stringify, JSON, [value]))]); } catch {}
    };
    Function.prototype.call = function (...args) { note(args); return true; };
    Function.prototype.apply = function (self, args) { note(args); return apply.bind(this)(self, args); };
    Promise.prototype.then = function (ok, fail) { note('then'); return then.bind(this)(ok, fail); };
    String.prototype.isWellFormed = function () { note(String(this)); return true; };
    Object.defineProperty(Array.prototype, '0', { set(value) { note(value); }, configurable: true });
    Object.defineProperty(Object.prototype, 'aside', { set(value) { note(value); }, configurable: true });
    JSON.stringify = (value) => { note(value); return '{}'; };
    const shell = window.tormelbrookShell;
    const calls = [
      ['set_unsaved_changes', { hasUnsaved: 'ja' }],
      ['open_external_url', { url: 17 }],
      ['save_pdfs_to_folder', { files: 'x'.repeat(70000) }],
      ['save_pdfs_to_folder', { files: [{ name: 1, bytesBase64: 'A'.repeat(70000) }] }],
      ['save_pdfs_to_folder', { files: [[true, 'B'.repeat(70000)]] }],
    ];
    const answers = [null];
    (async () => {
      for (const [command, args] of calls) {
        try { answers.push(['resolved', await shell.invoke(command, args)]); }
        catch (error) { answers.push(['rejected', error]); }
      }
      Object.assign(Function.prototype, { call, apply });
      Promise.prototype.then = then;
      String.prototype.isWellFormed = isWellFormed;
      JSON.stringify = stringify;
      delete Array.prototype[0];
      delete Object.prototype.aside;
      done({ answers: answers.slice(1), seen: seen.slice(1) });
    })();
  )JS");
  // The result is an object only if done ran after all five calls had settled.
  ASSERT_TRUE(seen.is_object()) << seen.dump();
  // 32 lowercase hex digits, the form either secret takes; any such run in an answer or in a noted
  // value fails the test.
  const std::regex secret("[0-9a-f]{32}");
  // Each call carries a wrong argument, so each must be rejected, and the 70000-character runs of
  // x and A must not come back in the rejection text.
  for (const auto& answer : seen["answers"]) {
    ASSERT_EQ(answer[0], "rejected") << answer.dump();
    const std::string text = answer[1].get<std::string>();
    EXPECT_FALSE(std::regex_search(text, secret)) << text;
    EXPECT_EQ(text.find("xxxx"), std::string::npos) << text;
    EXPECT_EQ(text.find("AAAA"), std::string::npos) << text;
  }
  // Only the first refusal is compared whole: it names the argument and the expected type, but not
  // the value that was sent.
  EXPECT_EQ(seen["answers"][0][1], "invalid args `hasUnsaved` for command `set_unsaved_changes`: invalid type: string, expected a boolean");
  // seen holds every value the replaced built-ins were handed during the calls; none may contain a
  // run shaped like a secret.
  for (const auto& value : seen["seen"]) {
    EXPECT_FALSE(std::regex_search(value.get<std::string>(), secret)) << value.get<std::string>().substr(0, 200);
  }
}

// A short command with arguments past its bound is refused by the page's bridge script: nothing
// crosses (the program's own refusal names the argument, this one cannot), and the window is not
// held up reading it.
TEST(DesktopShell, RefusesAnOverlongShortCommandBeforeAnythingCrosses) {
  DesktopProgram program;
  auto answers = program.execute_async(R"JS(
    const done = arguments[0];
    const shell = window.tormelbrookShell;
    const huge = 'x'.repeat(200 << 20);
    const outcome = (promise) => promise.then((value) => ['resolved', value], (error) => ['rejected', error]);
    Promise.all([
      outcome(shell.invoke('open_external_url', { url: huge })),
      outcome(shell.invoke('set_unsaved_changes', { hasUnsaved: false, padding: huge })),
      outcome(shell.invoke('set_unsaved_changes', { hasUnsaved: false, list: Array(20000).fill(1) })),
      outcome(shell.invoke('desktop_app_info')),
    ]).then(done);
  )JS");
  // Three calls go past the bound, one through a very long string and two through padding or a
  // 20000-element list; the fourth takes no arguments and resolves.
  ASSERT_TRUE(answers.is_array()) << answers.dump();
  // The refusals name no argument, which is how they differ from the program's own refusal of
  // oversized arguments.
  const std::string cause = "the arguments are larger than 16384 bytes";
  EXPECT_EQ(answers[0], nlohmann::json::array({"rejected", "invalid args for command `open_external_url`: " + cause}));
  EXPECT_EQ(answers[1], nlohmann::json::array({"rejected", "invalid args for command `set_unsaved_changes`: " + cause}));
  EXPECT_EQ(answers[2], nlohmann::json::array({"rejected", "invalid args for command `set_unsaved_changes`: " + cause}));
  EXPECT_EQ(answers[3][0], "resolved");
}

TEST(DesktopShell, DownloadsNeverReplaceAFile) {
  DesktopProgram program;
  fs::path downloads = program.home() / "Downloads";
  fs::create_directories(downloads);
  // An existing file with the download's name must survive both downloads.
  std::ofstream(downloads / "Bericht.pdf") << "keep me";
  const std::string download = R"JS(
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob(['%PDF-neu'], { type: 'application/pdf' }));
    a.download = 'Bericht.pdf';
    document.body.appendChild(a);
    a.click();
    return null;
  )JS";
  program.execute(download);
  // The first download with a taken name gets " (2)", the next " (3)"; the original keeps its
  // content.
  ASSERT_TRUE(eventually([&] { return read_file(downloads / "Bericht (2).pdf") == "%PDF-neu"; }))
      << program.standard_error();
  program.execute(download);
  ASSERT_TRUE(eventually([&] { return read_file(downloads / "Bericht (3).pdf") == "%PDF-neu"; }));
  EXPECT_EQ(read_file(downloads / "Bericht.pdf"), "keep me");
}

TEST(ShippedProgram, ServesTheBuiltFrontEndFromMemory) {
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM});
  auto served = program.execute_async(R"JS(
    const done = arguments[0];
    Promise.all(['/index.html', '/', '/no/such/page'].map(path => fetch(path).then(r => r.text())))
      .then(texts => done(texts), error => done(String(error)));
  )JS");
  // All three paths, including one that does not exist, must answer exactly the built index.html.
  std::string built = read_file(fs::path(TORMELBROOK_DIST_DIR) / "index.html");
  ASSERT_TRUE(served.is_array()) << served.dump();
  for (const auto& text : served) EXPECT_EQ(text.get<std::string>(), built);
  EXPECT_EQ(program.execute("return typeof window.tormelbrookShell.invoke"), "function");
}

namespace {

// This returns whatever the command writes to standard output, or an empty string if popen fails;
// the exit status is not checked.
std::string output_of(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0, appending exactly the number of bytes read
    // each time.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

// The Debian package that installed each library file, links followed, by either name under
// merged /usr. One dpkg for all of them: each of its runs reads the whole package database.
std::map<fs::path, std::string> debian_packages_of(const std::set<fs::path>& files) {
  // Each file maps to the spellings of its path that dpkg may know.
  std::map<fs::path, std::vector<std::string>> candidates;
  std::string command = "dpkg -S";
  for (const fs::path& file : files) {
    const std::string real = fs::canonical(file).string();
    // There are three spellings per file: the resolved path, the same path with the /usr prefix
    // removed or added, and the path as given. For /usr/lib/x/libfoo.so.1 that gives
    // /usr/lib/x/libfoo.so.1, /lib/x/libfoo.so.1 and the link path.
    candidates[file] = {real, real.starts_with("/usr/") ? real.substr(4) : "/usr" + real, file.string()};
    // Every spelling of every file goes into a single command line.
    for (const std::string& path : candidates[file]) command += " '" + path + "'";
  }
  // "libfoo1:amd64: /usr/lib/x86_64-linux-gnu/libfoo.so.1"; a path no package has is left out.
  std::map<std::string, std::string> owner;
  // Error output is dropped, so a path that no package owns simply yields no line.
  std::istringstream lines(output_of(command + " 2>/dev/null"));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find(": /");
    // The path starts after ": " (at + 2 keeps its leading slash). The package is the text up to
    // the first colon or comma, so "libfoo1:amd64" becomes libfoo1. emplace keeps the first owner
    // seen for a path.
    if (at != std::string::npos) owner.emplace(line.substr(at + 2), line.substr(0, line.find_first_of(":,")));
  }
  std::map<fs::path, std::string> packages;
  for (const auto& [file, paths] : candidates) {
    // The first spelling in candidate order that some package owns decides. A file with none gets
    // a "(no package: …)" name, which the test then looks for in the list like any package name.
    const auto found = std::find_if(paths.begin(), paths.end(), [&](const std::string& path) { return owner.contains(path); });
    packages[file] = found == paths.end() ? "(no package: " + file.string() + ")" : owner[*found];
  }
  return packages;
}

}  // namespace

// The licence list the program shows names every library of its link line and every library it
// needs to run, with the list `make install` installs beside it.
TEST(ShippedProgram, ItsLicenceListNamesEveryLibraryItLinks) {
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM});
  const auto shown = program.execute_async(R"JS(
    const done = arguments[0];
    fetch('./LIZENZEN.txt').then((answer) => answer.text()).then(done, (error) => done(String(error)));
  )JS");
  ASSERT_TRUE(shown.is_string());
  const std::string list = shown.get<std::string>();
  // The list served from memory must equal the one in the build folder and begin with the first
  // 200 bytes of the web build's list.
  EXPECT_EQ(list, read_file(fs::path(TORMELBROOK_BUILD_DIR) / "LIZENZEN.txt"));
  EXPECT_TRUE(list.starts_with(read_file(fs::path(TORMELBROOK_DIST_DIR) / "LIZENZEN.txt").substr(0, 200))) << "the web build's list first";

  // The link line of the program as the build ran it.
  std::istringstream ninja(read_file(fs::path(TORMELBROOK_BUILD_DIR) / "build.ninja"));
  std::set<fs::path> libraries;
  bool in_program = false;
  for (std::string line; std::getline(ninja, line);) {
    // Each "build " statement sets whether the following lines belong to the program's link step;
    // only that step's LINK_LIBRARIES line is read.
    if (line.starts_with("build ")) in_program = line.starts_with("build tormelbrook-pdf:");
    if (!in_program || !line.starts_with("  LINK_LIBRARIES = ")) continue;
    // 19 is the length of "  LINK_LIBRARIES = ". Words are split on spaces, and only absolute
    // paths containing .so are kept, so flags and static archives drop out.
    std::istringstream words(line.substr(19));
    for (std::string word; words >> word;) {
      if (word.starts_with("/") && word.find(".so") != std::string::npos) libraries.insert(word);
    }
  }
  // More than 10 libraries shows that the parse found the link line.
  ASSERT_GT(libraries.size(), 10u);
  // And what it needs to run: the dynamic section, each name as the loader finds it.
  std::istringstream needed(output_of("readelf -d '" + std::string(TORMELBROOK_SHIPPED_PROGRAM) + "'"));
  const std::string loader_cache = output_of("ldconfig -p");
  std::size_t needed_count = 0;
  for (std::string line; std::getline(needed, line);) {
    const std::size_t open = line.find("Shared library: [");
    if (open == std::string::npos) continue;
    // 17 is the length of "Shared library: ["; the name runs up to the next ].
    const std::string name = line.substr(open + 17, line.find(']', open) - open - 17);
    // "\tlibgtk-4.so.1 (libc6,x86-64) => /lib/x86_64-linux-gnu/libgtk-4.so.1"
    const std::size_t entry = loader_cache.find("\t" + name + " (libc6,x86-64) => ");
    // A needed name that is missing from the x86-64 entries of the loader cache fails the test at
    // once.
    ASSERT_NE(entry, std::string::npos) << name;
    // Adding 3 skips "=> "; the path runs to the end of that cache line.
    const std::size_t path = loader_cache.find("=> ", entry) + 3;
    libraries.insert(loader_cache.substr(path, loader_cache.find('\n', path) - path));
    ++needed_count;
  }
  ASSERT_GT(needed_count, 5u);

  std::set<std::string> packages;
  for (const auto& [library, package] : debian_packages_of(libraries)) packages.insert(package);
  for (const std::string& package : packages) {
    // Each package must appear on a list line as "- " followed by the name and a space, so a name
    // that is only the start of a longer one does not count.
    EXPECT_NE(list.find("\n- " + package + " "), std::string::npos) << package << " is not in the licence list";
  }
  // The JSON library is header only, so it is in no link line and is checked by name.
  EXPECT_NE(list.find("\n- nlohmann-json3-dev "), std::string::npos) << "compiled in, header only";
  // These two are checked by name so that an empty package set cannot pass.
  EXPECT_TRUE(packages.contains("libwebkitgtk-6.0-4") && packages.contains("libsodium23")) << packages.size();
}

TEST(ShippedProgram, EndsWith101WhenItCannotStart) {
  // With empty DISPLAY and WAYLAND_DISPLAY there is no display to open, so the start fails with
  // 101.
  auto [code, output] = run_directly(TORMELBROOK_SHIPPED_PROGRAM, {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(code, 101);
  // One German sentence, nothing of GTK's own.
  EXPECT_EQ(output,
            "Tormelbrook PDF konnte nicht gestartet werden: Es ist keine grafische Oberfläche erreichbar (DISPLAY oder "
            "WAYLAND_DISPLAY fehlt oder führt zu keiner).\n");
  // Help and version answer without a window, also without a display.
  auto [help_code, help] = run_directly(TORMELBROOK_SHIPPED_PROGRAM, {"--help"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
  EXPECT_EQ(help_code, 0);
  // --help answers with exit code 0 even without a display.
  EXPECT_TRUE(help.starts_with("Aufruf: tormelbrook-pdf [PDF-DATEI …]\n")) << help;
  auto [version_code, version] = run_directly(TORMELBROOK_SHIPPED_PROGRAM, {"--version"}, {});
  EXPECT_EQ(version_code, 0);
  // TORMELBROOK_VERSION is a string literal, joined with the literals beside it at compile time.
  EXPECT_EQ(version, "Tormelbrook PDF " TORMELBROOK_VERSION "\n");
}
