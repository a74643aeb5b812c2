/*
 * Tests dispatch_command, which maps a recognised command name to its handler. Short commands read
 * their JSON arguments at once and settle the responder before returning. Long commands run as
 * tasks on another thread and settle later. Harness builds an Application around a fake URL opener
 * and a fake window, and call dispatches one Invocation and reports what was settled by the time
 * it returned. The argument readers are tested too: surrogate escapes, the two shapes of a PDF
 * file entry, and strings that travelled aside in place of their placeholders.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <thread>

#include "lib/close_protocol.hpp"
#include "lib/dispatcher.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
using nlohmann::json;

namespace {

struct Harness {
  // Declared before app, so it outlives the application that holds its address.
  fakes::FakeUrlOpener opener;
  std::shared_ptr<fakes::FakeWindow> window = std::make_shared<fakes::FakeWindow>();
  std::unique_ptr<Application> app;

  // An empty task table leaves the long commands without handlers. A budget is set only when a
  // test passes one, so the builder's own default applies otherwise.
  explicit Harness(TaskCommandTable commands = {}, std::optional<StartupPdfBudget> budget = std::nullopt) {
    ApplicationBuilder builder;
    builder.set_task_commands(std::move(commands));
    if (budget) builder.set_startup_pdf_budget(*budget);
    PlatformServices services;
    services.url_opener = &opener;
    // The lookup reads the window through this, so the Harness must stay where it is for as long
    // as app lives.
    services.webview_window = [this](const std::string& label) {
      return label == window->label() ? window : nullptr;
    };
    app = builder.build(create_app_config(fakes::NO_ASSETS), std::move(services));
  }

  // Dispatches and answers whether it was handled and how the call was settled so far.
  std::pair<bool, std::optional<std::pair<bool, std::string>>> call(const std::string& command, CommandArguments args,
                                                                     bool from_window = true) {
    auto responder = std::make_shared<fakes::RecordingResponder>();
    bool handled = dispatch_command(
        Invocation{command, std::move(args), from_window ? window : nullptr, responder}, *app);
    // The outcome is read at once, so a call that a task settles later shows as nullopt.
    return {handled, responder->outcome};
  }
};

CommandArguments args(const std::string& json_text) { return CommandArguments::json(json_text); }

}  // namespace

TEST(CommandRecognition, AcceptsOnlyTheEightNamesExactly) {
  struct Case {
    std::string name;
    std::optional<Command> command;
  };
  // Only exact, case-sensitive names count. A trailing space, a missing letter, or a name with an
  // embedded zero byte is none of them.
  for (const auto& [name, command] : std::vector<Case>{
           {"install_update", Command::install_update},
           {"desktop_app_info", Command::desktop_app_info},
           {"check_for_update", Command::check_for_update},
           {"open_external_url", Command::open_external_url},
           {"take_startup_pdfs", Command::take_startup_pdfs},
           {"set_unsaved_changes", Command::set_unsaved_changes},
           {"save_pdfs_to_folder", Command::save_pdfs_to_folder},
           {"confirm_close_window", Command::confirm_close_window},
           {"Install_update", std::nullopt},
           {"desktop_app_info ", std::nullopt},
           {"desktop_app_inf", std::nullopt},
           {"take_startup_pdf", std::nullopt},
           {"plugin:updater|check", std::nullopt},
           {"", std::nullopt},
           {std::string("install_update\0", 15), std::nullopt},
       }) {
    EXPECT_EQ(recognise_command(name), command) << name;
  }
}

TEST(Dispatcher, LeavesAnUnknownNameUnsettled) {
  Harness harness;
  auto [handled, outcome] = harness.call("Desktop_app_info", args("{}"));
  // An unknown name is neither handled nor settled, which leaves the answer to the caller. The
  // not-found text has the form shown.
  EXPECT_FALSE(handled);
  EXPECT_FALSE(outcome.has_value());
  EXPECT_EQ(command_not_found_text("Desktop_app_info"), "command Desktop_app_info not found");
}

TEST(Dispatcher, ReadsSetUnsavedChangesOnlyFromABoolean) {
  struct Case {
    std::string arguments;
    bool accepted;
  };
  Harness harness;
  for (const auto& [arguments, accepted] : std::vector<Case>{
           {R"({"hasUnsaved":true})", true},
           {R"({"hasUnsaved":false,"other":1})", true},
           {R"({})", false},
           {R"({"hasUnsaved":null})", false},
           {R"({"hasUnsaved":1})", false},
           {R"({"hasUnsaved":"true"})", false},
           {R"({"HasUnsaved":true})", false},
           {R"([true])", false},
           {R"(null)", false},
       }) {
    // The flag is set before each case, so a refused call shows by leaving it true.
    harness.app->set_unsaved_changes(true);
    auto [handled, outcome] = harness.call("set_unsaved_changes", args(arguments));
    ASSERT_TRUE(handled);
    ASSERT_TRUE(outcome.has_value()) << "settled before the dispatcher returns";
    EXPECT_EQ(outcome->first, accepted) << arguments;
    if (accepted) {
      EXPECT_EQ(outcome->second, "null");
      EXPECT_EQ(harness.app->has_unsaved_changes(), json::parse(arguments)["hasUnsaved"].get<bool>());
    } else {
      EXPECT_TRUE(harness.app->has_unsaved_changes()) << "a refused call leaves the flag: " << arguments;
      // A refusal names both the key and the command in backticks.
      EXPECT_NE(outcome->second.find("`hasUnsaved`"), std::string::npos) << outcome->second;
      EXPECT_NE(outcome->second.find("`set_unsaved_changes`"), std::string::npos) << outcome->second;
    }
  }
  // Bytes in place of JSON are refused.
  auto [handled, outcome] = harness.call("set_unsaved_changes", CommandArguments::raw_bytes());
  EXPECT_FALSE(outcome->first);
}

TEST(Dispatcher, KeepsTheOpenFilesWithTheFlagOrRefusesBoth) {
  struct Case {
    std::string arguments;
    bool accepted;
    std::vector<std::string> kept;  // what the program would name after a crash of the page
  };
  Harness harness;
  for (const auto& [arguments, accepted, kept] : std::vector<Case>{
           {R"({"hasUnsaved":true,"openFiles":["Bericht.pdf","Zeile\nzwei.pdf"]})", true, {"Bericht.pdf", "Zeile\nzwei.pdf"}},
           {R"({"hasUnsaved":true,"openFiles":[]})", true, {}},
           // A report of the flag alone leaves the names as they were.
           {R"({"hasUnsaved":true})", true, {"vorher.pdf"}},
           {R"({"hasUnsaved":true,"openFiles":"Bericht.pdf"})", false, {"vorher.pdf"}},
           {R"({"hasUnsaved":true,"openFiles":["a.pdf",7]})", false, {"vorher.pdf"}},
           {R"({"hasUnsaved":true,"openFiles":null})", false, {"vorher.pdf"}},
       }) {
    // The flag is false and one earlier name is kept before each case. An accepted report shows by
    // setting the flag, and a refused one leaves both unchanged.
    harness.app->set_unsaved_changes(false);
    harness.app->set_open_files({"vorher.pdf"});
    auto [handled, outcome] = harness.call("set_unsaved_changes", args(arguments));
    ASSERT_TRUE(handled && outcome.has_value());
    EXPECT_EQ(outcome->first, accepted) << arguments << " " << outcome->second;
    if (!accepted) EXPECT_NE(outcome->second.find("`openFiles`"), std::string::npos) << outcome->second;
    EXPECT_EQ(harness.app->has_unsaved_changes(), accepted) << "the flag goes with the names: " << arguments;
    // take_open_files hands over the names as they stand after the call.
    EXPECT_EQ(harness.app->take_open_files(), kept) << arguments;
  }
}

TEST(Dispatcher, ReadsTheUrlOnlyFromAString) {
  Harness harness;
  auto [handled, outcome] = harness.call("open_external_url", args(R"({"url":42})"));
  EXPECT_FALSE(outcome->first);
  // A non-string url is refused in the framework's wording, and nothing is opened.
  EXPECT_EQ(outcome->second,
            "invalid args `url` for command `open_external_url`: invalid type: integer, expected a string");
  EXPECT_TRUE(harness.opener.opened.empty());

  std::tie(handled, outcome) = harness.call("open_external_url", args(R"({"url":"https://elsewhere.example/"})"));
  // A string url outside the allowed addresses is refused with a message meant for the user.
  EXPECT_EQ(*outcome, std::make_pair(false, std::string("Diese Adresse ist nicht freigegeben.")));

  std::tie(handled, outcome) = harness.call("open_external_url", args(R"({"url":"https://www.tormelbrook.example/"})"));
  EXPECT_EQ(*outcome, std::make_pair(true, std::string("null")));
  EXPECT_EQ(harness.opener.opened, std::vector<std::string>{"https://www.tormelbrook.example/"});
}

TEST(Dispatcher, IgnoresTheArgumentsOfCommandsThatTakeNone) {
  Harness harness;
  // Neither JSON of any shape, nor text that is no JSON, nor bytes changes the answer.
  for (auto arguments : {args("null"), args("[1,2]"), args(R"({"x":1})"), args("not json"),
                         CommandArguments::raw_bytes()}) {
    auto [handled, outcome] = harness.call("desktop_app_info", std::move(arguments));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->first);
    EXPECT_EQ(outcome->second, R"({"version":"0.3.9","distribution":"desktop","updaterConfigured":true,"updateEndpoint":"https://www.tormelbrook.example/updates/tormelbrook-pdf/latest.json"})");
  }
  auto [handled, outcome] = harness.call("take_startup_pdfs", CommandArguments::raw_bytes());
  // With no startup files given, the list is empty even for bytes.
  EXPECT_EQ(*outcome, std::make_pair(true, std::string("[]")));
}

TEST(Dispatcher, RefusesOversizedArgumentsOfShortCommandsBeforeReadingThem) {
  Harness harness;
  // Padding of exactly the short-command bound, so the size of each case follows from it.
  const std::string padding(SHORT_COMMAND_ARGUMENTS_MAX, ' ');
  struct Case {
    std::string command;
    std::string arguments;
    bool accepted;
  };
  // With N as the bound, the prefix is 24 bytes, so the cut padding gives N - 4 bytes in all and
  // is accepted. The full padding gives N + 26 and is refused. Whitespace after the object still
  // counts toward the size.
  for (const auto& [command, arguments, accepted] : std::vector<Case>{
           {"set_unsaved_changes", R"({"hasUnsaved":true})", true},
           {"set_unsaved_changes", R"({"hasUnsaved":true,"x":")" + padding.substr(30) + "\"}", true},
           {"set_unsaved_changes", R"({"hasUnsaved":true,"x":")" + padding + "\"}", false},
           {"set_unsaved_changes", R"({"hasUnsaved":true})" + padding, false},
           {"open_external_url", R"({"url":"https://www.tormelbrook.example/","x":")" + padding + "\"}", false},
       }) {
    harness.app->set_unsaved_changes(false);
    auto [handled, outcome] = harness.call(command, args(arguments));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->first, accepted) << command << " with " << arguments.size() << " bytes";
    if (!accepted) {
      EXPECT_NE(outcome->second.find("larger than 16384 bytes"), std::string::npos) << outcome->second;
      // A refused call changes nothing, so the flag stays false.
      EXPECT_FALSE(harness.app->has_unsaved_changes());
    }
  }
  // The oversized url was refused before reading, so nothing was opened.
  EXPECT_TRUE(harness.opener.opened.empty());
  // Commands that take no argument still answer, whatever was sent.
  auto [handled, outcome] = harness.call("desktop_app_info", args(R"({"x":")" + std::string(1 << 20, 'x') + "\"}"));
  EXPECT_TRUE(outcome->first);
}

TEST(Dispatcher, HandsTheStartupFilesOverFromOffTheUiThread) {
  test_files::TemporaryFolder folder;
  Harness harness;
  // One byte 'A', whose Base64 text is QQ==.
  harness.app->startup_pdfs().paths = {folder.file("a.pdf", 1, 'A')};

  // Records the thread that settled the call, to show that the files were read off the calling
  // thread.
  struct ThreadRecording : fakes::AwaitedResponder {
    std::thread::id settled_on;
    void resolve(std::string t) override { settled_on = std::this_thread::get_id(), AwaitedResponder::resolve(t); }
    void reject(std::string t) override { settled_on = std::this_thread::get_id(), AwaitedResponder::reject(t); }
  };
  auto responder = std::make_shared<ThreadRecording>();
  ASSERT_TRUE(dispatch_command(Invocation{"take_startup_pdfs", args("{}"), harness.window, responder}, *harness.app));
  // The list changed hands at once: a second call finds it empty.
  EXPECT_TRUE(harness.app->startup_pdfs().paths.empty());
  EXPECT_EQ(responder->wait(), std::make_pair(true, std::string(R"([{"name":"a.pdf","bytesBase64":"QQ=="}])")));
  EXPECT_NE(responder->settled_on, std::this_thread::get_id()) << "the files were read on the UI thread";

  // The second call settles at once with an empty list.
  auto [handled, again] = harness.call("take_startup_pdfs", args("{}"));
  EXPECT_EQ(*again, std::make_pair(true, std::string("[]")));
}

TEST(Dispatcher, HandsTheStartupFilesOverWithinTheBudgetTheApplicationWasBuiltWith) {
  test_files::TemporaryFolder folder;
  // A budget of 0 leaves no room for file bytes, so the file is still named but has no
  // bytesBase64.
  Harness harness({}, StartupPdfBudget{0});
  harness.app->startup_pdfs().paths = {folder.file("a.pdf", 1, 'A')};
  auto responder = std::make_shared<fakes::AwaitedResponder>();
  ASSERT_TRUE(dispatch_command(Invocation{"take_startup_pdfs", args("{}"), harness.window, responder}, *harness.app));
  const auto [ok, answer] = responder->wait();
  EXPECT_TRUE(ok);
  EXPECT_NE(answer.find("a.pdf"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("bytesBase64"), std::string::npos) << "no room, so no bytes: " << answer;
}

TEST(Dispatcher, ConfirmCloseWindowNeedsACallingWindow) {
  Harness harness;
  harness.app->set_unsaved_changes(true);
  // Without a calling window the call is refused, the flag stays set and no close is asked for.
  auto [handled, outcome] = harness.call("confirm_close_window", args("{}"), /*from_window=*/false);
  EXPECT_FALSE(outcome->first);
  EXPECT_TRUE(harness.app->has_unsaved_changes());
  EXPECT_EQ(harness.window->close_requests, 0);

  std::tie(handled, outcome) = harness.call("confirm_close_window", args("{}"));
  EXPECT_EQ(*outcome, std::make_pair(true, std::string("null")));
  EXPECT_FALSE(harness.app->has_unsaved_changes());
  EXPECT_EQ(harness.window->close_requests, 1);
}

TEST(Dispatcher, RunsTheLongCommandsAsTasksThatReadTheirOwnArguments) {
  // The task waits on this gate, so the test can see the call still pending before it lets the
  // task go on.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  TaskCommandTable table;
  table.save_pdfs_to_folder = [released](TaskCall& call) {
    released.wait();
    auto files = read_pdf_file_list(call.invocation.arguments);
    if (!files) return CommandOutcome::rejected(files.error());
    return CommandOutcome::resolved(std::to_string(files->size()));
  };
  Harness harness(table);

  auto responder = std::make_shared<fakes::RecordingResponder>();
  std::promise<void> settled;
  // Fulfils the promise on either outcome, so the test waits exactly until the task has settled.
  struct Notifying : fakes::RecordingResponder {
    std::promise<void>* done;
    void resolve(std::string t) override { RecordingResponder::resolve(t), done->set_value(); }
    void reject(std::string t) override { RecordingResponder::reject(t), done->set_value(); }
  };
  auto notifying = std::make_shared<Notifying>();
  // The promise lives on this test's stack until it has been waited on, so the pointer stays valid
  // while the task runs.
  notifying->done = &settled;
  bool handled = dispatch_command(
      Invocation{"save_pdfs_to_folder", args(R"({"files":[["a.pdf","QQ=="]]})"), harness.window, notifying}, *harness.app);
  EXPECT_TRUE(handled);
  EXPECT_FALSE(notifying->outcome.has_value()) << "still pending when the dispatcher returns";
  release.set_value();
  // Blocks until the task has settled, after which the outcome can be read without a race.
  settled.get_future().wait();
  EXPECT_EQ(*notifying->outcome, std::make_pair(true, std::string("1")));
}

TEST(Dispatcher, SettlesALongCommandWhateverItsBlockingRestThrows) {
  TaskCommandTable table;
  table.check_for_update = [](TaskCall& call) {
    // A thrown standard exception settles as a failure carrying its message.
    return call.continue_blocking([]() -> CommandOutcome { throw std::runtime_error("kaputt"); });
  };
  table.install_update = [](TaskCall& call) {
    // Anything else thrown settles as an unknown failure.
    return call.continue_blocking([]() -> CommandOutcome { throw 42; });
  };
  table.save_pdfs_to_folder = [](TaskCall& call) {
    return call.continue_blocking([] { return CommandOutcome::resolved("7"); });
  };
  Harness harness(table);
  for (const auto& [name, expected] : std::vector<std::pair<std::string, std::pair<bool, std::string>>>{
           {"check_for_update", {false, "command check_for_update failed: kaputt"}},
           {"install_update", {false, "command install_update failed: an unknown failure"}},
           {"save_pdfs_to_folder", {true, "7"}},
       }) {
    auto responder = std::make_shared<fakes::AwaitedResponder>();
    ASSERT_TRUE(dispatch_command(Invocation{name, args("{}"), harness.window, responder}, *harness.app));
    // A bounded wait, so a call that never settles fails the test instead of hanging it.
    EXPECT_EQ(responder->wait_for(std::chrono::seconds(10)), expected) << name;
  }
}

// A long command with no handler is still taken as handled, but its responder is rejected with the
// not-found text, possibly from another thread.
TEST(Dispatcher, AnswersALongCommandWithoutHandlerAsNotFound) {
  Harness harness;
  for (std::string name : {"check_for_update", "install_update", "save_pdfs_to_folder"}) {
    std::promise<std::pair<bool, std::string>> settled;
    // Forwards the outcome into a promise, so the test can block on get() whichever thread settles
    // it.
    struct Forwarding : Responder {
      std::promise<std::pair<bool, std::string>>* out;
      void resolve(std::string t) override { out->set_value({true, t}); }
      void reject(std::string t) override { out->set_value({false, t}); }
    };
    auto responder = std::make_shared<Forwarding>();
    responder->out = &settled;
    EXPECT_TRUE(dispatch_command(Invocation{name, args("{}"), harness.window, responder}, *harness.app));
    EXPECT_EQ(settled.get_future().get(), std::make_pair(false, "command " + name + " not found"));
  }
}

TEST(CommandArgumentsReader, ReadsALoneSurrogateAsTheReplacementCharacter) {
  struct Case {
    std::string escaped;  // inside a JSON string
    std::string text;     // the UTF-8 read from it
  };
  const std::string replacement = "\uFFFD";
  // A lone high or low surrogate becomes U+FFFD, while a proper pair becomes the one code point.
  // An escaped backslash followed by text is not an escape, but three backslashes are an escaped
  // backslash and then a real escape.
  for (const auto& [escaped, text] : std::vector<Case>{
           {R"(Rechnung \ud83d.pdf)", "Rechnung " + replacement + ".pdf"},
           {R"(\udc00x)", replacement + "x"},
           {R"(x\uDBFF)", "x" + replacement},
           {R"(\ud83d\ude00)", "\U0001F600"},
           {R"(\ud83d\ud83d\ude00)", replacement + "\U0001F600"},
           {R"(\ud83d\u0041)", replacement + "A"},
           {R"(\ude00\ud83d)", replacement + replacement},
           {R"(\\ud83d)", "\\ud83d"},
           {R"(\\\ud83d)", "\\" + replacement},
           {R"(\u00e4\n)", "ä\n"},
       }) {
    CommandArguments arguments = args(R"({"files":[{"name":")" + escaped + R"(","bytesBase64":""}]})");
    auto files = read_pdf_file_list(arguments);
    ASSERT_TRUE(files) << escaped << ": " << files.error();
    EXPECT_EQ((*files)[0].name, text) << escaped;
  }
  // Escapes that are not JSON stay refused.
  for (std::string broken : {R"({"url":"\ud83"})", R"({"url":"\u"})", R"({"url":"\ud83d\u"})", R"({"url":"\")"}) {
    CommandArguments arguments = args(broken);
    EXPECT_FALSE(read_string_argument(arguments, "open_external_url", "url")) << broken;
  }
}

TEST(PdfFileListReader, ReadsBothFormsAndRefusesTheRest) {
  struct Case {
    std::string arguments;
    std::optional<std::vector<PdfFilePayload>> files;
    std::string cause;  // the part of the failure after the framework's prefix
  };
  // Every failure begins with this prefix. The cases check only the cause that follows it.
  const std::string prefix = "invalid args `files` for command `save_pdfs_to_folder`: ";
  // A file entry may be an object with name and bytesBase64, in any key order and with extra keys
  // ignored, or an array of exactly two strings. Each wrong shape, count or type is refused with
  // its own cause.
  for (const auto& [arguments, files, cause] : std::vector<Case>{
           {R"({"files":[]})", std::vector<PdfFilePayload>{}, ""},
           {R"({"files":[{"name":"a.pdf","bytesBase64":"QQ==","extra":[1]},["b.pdf",""]]})",
            std::vector<PdfFilePayload>{{"a.pdf", "QQ=="}, {"b.pdf", ""}},
            ""},
           {R"({"files":[{"bytesBase64":"QQ==","name":""}]})", std::vector<PdfFilePayload>{{"", "QQ=="}}, ""},
           {R"({})", std::nullopt, "command save_pdfs_to_folder missing required key files"},
           {R"({"files":null})", std::nullopt, "invalid type: null, expected a sequence"},
           {R"({"files":{"name":"a"}})", std::nullopt, "invalid type: map, expected a sequence"},
           {R"({"files":[{"name":"a.pdf"}]})", std::nullopt, "missing field `bytesBase64`"},
           {R"({"files":[{"bytesBase64":"QQ=="}]})", std::nullopt, "missing field `name`"},
           {R"({"files":[{"name":1,"bytesBase64":"QQ=="}]})", std::nullopt, "invalid type: integer, expected a string"},
           {R"({"files":[[]]})", std::nullopt, "invalid length 0, expected struct PdfFilePayload with 2 elements"},
           {R"({"files":[["a.pdf"]]})", std::nullopt, "invalid length 1, expected struct PdfFilePayload with 2 elements"},
           {R"({"files":[[1]]})", std::nullopt, "invalid type: integer, expected a string"},
           {R"({"files":[["a.pdf",false]]})", std::nullopt, "invalid type: boolean, expected a string"},
           {R"({"files":[["a","b","c"]]})", std::nullopt, "invalid length 3, expected fewer elements in array"},
           {R"({"files":[["a.pdf","QQ=="],"b.pdf"]})", std::nullopt,
            "invalid type: string, expected struct PdfFilePayload"},
           {R"({"files":[3.5]})", std::nullopt, "invalid type: floating point, expected struct PdfFilePayload"},
       }) {
    CommandArguments parsed = args(arguments);
    auto read = read_pdf_file_list(parsed);
    if (files) {
      ASSERT_TRUE(read) << arguments << ": " << read.error();
      EXPECT_EQ(*read, *files) << arguments;
    } else {
      ASSERT_FALSE(read) << arguments;
      EXPECT_EQ(read.error(), prefix + cause) << arguments;
    }
  }
  CommandArguments bytes = CommandArguments::raw_bytes();
  // Bytes in place of JSON are refused.
  EXPECT_FALSE(read_pdf_file_list(bytes));
}

TEST(PdfFileListReader, PutsTheStringsThatTravelledAsideBackInTheirPlaces) {
  // The marker with its colon. A placeholder is this text plus the index of a string sent aside.
  const std::string marker = "0123456789abcdef:";
  const std::string first(70000, 'A'), second = "QUJD";
  struct Case {
    std::string what;
    std::string text;
    std::optional<std::vector<PdfFilePayload>> files;
  };
  // Case one resolves each placeholder by its index. In case two a key, a longer text and index 7
  // past the two strings stay literal. In case three the first use takes the string and the second
  // stays literal. In case four a placeholder standing where an entry belongs is read as a string
  // and refused.
  for (const auto& [what, text, files] : std::vector<Case>{
           {"each placeholder by its index",
            R"({"files":[{"name":"a.pdf","bytesBase64":")" + marker + R"(1"},[")" + marker + R"(0","x"]]})",
            std::vector<PdfFilePayload>{{"a.pdf", second}, {first, "x"}}},
           // Only a whole value is a placeholder: a key, a longer text or an index past the end is not.
           {"keys and near misses stay as they are",
            R"({"files":[{")" + marker + R"(0":1,"name":")" + marker + R"(0x","bytesBase64":")" + marker + R"(7"}]})",
            std::vector<PdfFilePayload>{{marker + "0x", marker + "7"}}},
           {"a placeholder used twice gives its string once",
            R"({"files":[[")" + marker + R"(1",")" + marker + R"(1"]]})",
            std::vector<PdfFilePayload>{{second, marker + "1"}}},
           {"a placeholder where an object belongs is still a string",
            R"({"files":[")" + marker + R"(1"]})", std::nullopt},
       }) {
    SCOPED_TRACE(what);
    CommandArguments arguments = CommandArguments::json(text, {first, second}, marker);
    // The size counts the JSON text and both strings that travelled aside.
    EXPECT_EQ(arguments.size(), text.size() + first.size() + second.size());
    auto read = read_pdf_file_list(arguments);
    ASSERT_EQ(read.operator bool(), files.has_value()) << read.error();
    if (files) {
      EXPECT_EQ(*read, *files);
    } else {
      EXPECT_NE(read.error().find("invalid type: string, expected struct PdfFilePayload"), std::string::npos)
          << read.error();
    }
  }
}
