/*
 * Exercises the bridge between the page and the shell. FakeMessage carries what a page would post
 * as plain values, and receive feeds it to Bridge::receive with a recording responder. The result
 * shows whether the call was handed over as an Invocation or settled at once. The tests cover
 * refusing messages that lack the injected token or come from another page, joining long strings
 * sent in pieces and putting them where their placeholders stand, and leaving the oversized
 * arguments of short commands unconverted. They also cover the injected script's contents and the
 * navigation rules of decide_navigation and may_show_in_window.
 */
#include <gtest/gtest.h>

#include <map>
#include <variant>

#include <nlohmann/json.hpp>

#include "lib/bridge.hpp"
#include "lib/command_arguments.hpp"
#include "lib/dispatcher.hpp"
#include "test_support.hpp"

using namespace tormelbrook;

namespace {

// new_bridge gives TOKEN as the secret each message must carry and MARKER as the prefix of
// placeholders. One case sends MARKER as the token to show that the two are not interchangeable.
const std::string TOKEN = "0123456789abcdef0123456789abcdef";
const std::string MARKER = "fedcba9876543210fedcba9876543210";
// The page address that receive uses unless a case passes another one.
const std::string PAGE = "tormelbrook://tormelbrook.localhost/index.html";

// A page message as plain values; counts the strings converted, which a large argument must never be.
class FakeMessage : public BridgeMessage {
 public:
  using Value = std::variant<std::string, double, bool>;
  // With object set to false, is_object fails, while the properties stay readable. This lets a
  // test check that the bridge asks before reading.
  FakeMessage(std::map<std::string, Value> properties, bool object = true)
      : properties_(std::move(properties)), object_(object) {}
  bool is_object() const override { return object_; }
  // Counts each string it hands out, so a test can prove which properties were converted. A
  // property of another type reads as absent.
  std::optional<std::string> string(std::string_view name) const override {
    const auto* text = find<std::string>(name);
    if (!text) return std::nullopt;
    ++conversions;
    return *text;
  }
  std::optional<double> number(std::string_view name) const override {
    const auto* number = find<double>(name);
    return number ? std::optional(*number) : std::nullopt;
  }
  // Reports a string's size without converting it and without counting a conversion. It gives 0
  // when the property is missing or is not a string.
  std::size_t length(std::string_view name) const override {
    const auto* text = find<std::string>(name);
    return text ? text->size() : 0;
  }
  // A property that is absent or not a boolean reads as false.
  bool flag(std::string_view name) const override {
    const auto* flag = find<bool>(name);
    return flag && *flag;
  }
  // Mutable so that the const string() can count.
  mutable int conversions = 0;

 private:
  // Answers null both when the name is missing and when the value holds another type. This is why
  // a token given as a number counts as no token.
  template <class T>
  const T* find(std::string_view name) const {
    auto found = properties_.find(std::string(name));
    return found == properties_.end() ? nullptr : std::get_if<T>(&found->second);
  }
  std::map<std::string, Value> properties_;
  bool object_;
};

// invocation is set when the bridge handed a call over. settled holds the responder's outcome if
// the message was answered before receive returned.
struct Received {
  std::optional<Invocation> invocation;
  std::optional<std::pair<bool, std::string>> settled;
};

// Reads the responder's outcome right after receive, so a call answered later shows as unsettled.
Received receive(Bridge& bridge, const FakeMessage& message, const std::string& page = PAGE) {
  auto responder = std::make_shared<fakes::RecordingResponder>();
  Received received{bridge.receive(message, page, responder), std::nullopt};
  received.settled = responder->outcome;
  return received;
}

Bridge new_bridge(PendingStringLimits limits = {}) { return Bridge(TOKEN, MARKER, limits); }

// One piece of a long string for the given call number. last marks the piece that completes the
// current string, so the next piece of the same call begins the next string.
FakeMessage piece(double call, std::string text, bool last) {
  return FakeMessage({{"token", TOKEN}, {"call", call}, {"aside", std::move(text)}, {"last", last}});
}

// The answer expected for a message refused as not coming from the injected script.
const std::pair<bool, std::string> REFUSED{false, "the caller may not reach the shell"};

}  // namespace

TEST(Bridge, RefusesWhatDoesNotComeFromTheScriptItInjectedIntoOurOwnPage) {
  struct Case {
    std::string what;
    FakeMessage message;
    std::string page = PAGE;
  };
  const FakeMessage::Value command = std::string("desktop_app_info");
  // Each case lacks one thing: an object, the exact token as a string, or our own page. The token
  // and the host are compared whole, so a longer token or a host that only begins like ours also
  // fails.
  std::vector<Case> cases;
  cases.push_back({"no object", FakeMessage({{"token", TOKEN}, {"command", command}}, false)});
  cases.push_back({"no token", FakeMessage({{"command", command}})});
  cases.push_back({"another token", FakeMessage({{"token", MARKER}, {"command", command}})});
  cases.push_back({"the token with more after it", FakeMessage({{"token", TOKEN + "0"}, {"command", command}})});
  cases.push_back({"a token that is no string", FakeMessage({{"token", 1.0}, {"command", command}})});
  cases.push_back({"another site", FakeMessage({{"token", TOKEN}, {"command", command}}), "https://www.tormelbrook.example/"});
  cases.push_back({"a host that only begins like ours",
                   FakeMessage({{"token", TOKEN}, {"command", command}}), "tormelbrook://tormelbrook.localhost.example/"});
  cases.push_back({"no page", FakeMessage({{"token", TOKEN}, {"command", command}}), ""});
  // Pieces of long strings are checked like calls: a stranger cannot make the shell hold them.
  cases.push_back({"a piece without the token", FakeMessage({{"call", 1.0}, {"aside", std::string(100, 'A')}, {"last", true}})});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bridge bridge = new_bridge();
    Received received = receive(bridge, c.message, c.page);
    EXPECT_FALSE(received.invocation);
    EXPECT_EQ(received.settled, REFUSED);
    // A refused message leaves nothing waiting, not even the piece that came without the token.
    EXPECT_FALSE(bridge.strings_waiting());
  }
}

TEST(Bridge, HandsACallOverAsItsCommandAndArgumentsLeavingItUnsettled) {
  Bridge bridge = new_bridge();
  // aside 0 announces that no strings were sent in pieces. The arguments come as JSON text.
  Received received = receive(bridge, FakeMessage({{"token", TOKEN},
                                                   {"call", 5.0},
                                                   {"command", std::string("open_external_url")},
                                                   {"args", std::string(R"({"url":"mailto:kontakt@tormelbrook.example"})")},
                                                   {"aside", 0.0}}));
  ASSERT_TRUE(received.invocation);
  // A handed-over call stays open. Its responder travels in the invocation to whatever runs the
  // command.
  EXPECT_EQ(received.settled, std::nullopt);
  EXPECT_EQ(received.invocation->command, "open_external_url");
  EXPECT_NE(received.invocation->responder, nullptr);
  EXPECT_EQ(received.invocation->calling_window, nullptr) << "the backend names the window";
  Expected<std::string> url = read_string_argument(received.invocation->arguments, "open_external_url", "url");
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "mailto:kontakt@tormelbrook.example");

  // Without an argument text the page sent bytes, which no command reads.
  Received bytes = receive(bridge, FakeMessage({{"token", TOKEN}, {"call", 6.0}, {"command", std::string("take_startup_pdfs")}}));
  ASSERT_TRUE(bytes.invocation);
  EXPECT_TRUE(bytes.invocation->arguments.is_bytes());
}

// The Base64 text of a file crosses in pieces; the call's placeholder reads as the whole string.
TEST(Bridge, PutsTheLongStringsThatCameInPiecesInPlaceOfTheirPlaceholders) {
  Bridge bridge = new_bridge();
  // Call 9 sends two strings. The first comes in two pieces, JVBE and then Ri0x, and is joined
  // when the second piece carries last. The third piece is the whole second string.
  for (const auto& [text, last] : std::vector<std::pair<std::string, bool>>{{"JVBE", false}, {"Ri0x", true}, {"QUFB", true}}) {
    Received taken = receive(bridge, piece(9, text, last));
    EXPECT_FALSE(taken.invocation);
    EXPECT_EQ(taken.settled, (std::pair<bool, std::string>{true, "null"})) << "each piece is answered, so the next may come";
  }
  EXPECT_TRUE(bridge.strings_waiting());
  // A placeholder is MARKER, a colon and the string's index, here 0 and 1. One sits inside an
  // object and the other inside a two-element array.
  const std::string args = R"({"files":[{"name":"a.pdf","bytesBase64":")" + MARKER + R"(:0"},["b.pdf",")" + MARKER + R"(:1"]]})";
  Received call = receive(bridge, FakeMessage({{"token", TOKEN},
                                               {"call", 9.0},
                                               {"command", std::string("save_pdfs_to_folder")},
                                               {"args", args},
                                               {"aside", 2.0}}));
  ASSERT_TRUE(call.invocation);
  // aside 2 claims both strings when the call is received, so none are left waiting.
  EXPECT_FALSE(bridge.strings_waiting());
  Expected<std::vector<PdfFilePayload>> files = read_pdf_file_list(call.invocation->arguments);
  ASSERT_TRUE(files) << files.error();
  // Index 0 became the joined JVBERi0x, and index 1 became QUFB.
  EXPECT_EQ(*files, (std::vector<PdfFilePayload>{{"a.pdf", "JVBERi0x"}, {"b.pdf", "QUFB"}}));
}

TEST(Bridge, RefusesACallWhoseStringsDidNotAllArrive) {
  Bridge bridge = new_bridge();
  // String 0 arrives whole. The next piece starts string 1, which never gets its last piece, so
  // claiming two strings fails.
  ASSERT_FALSE(receive(bridge, piece(3, "JVBE", true)).invocation);
  ASSERT_FALSE(receive(bridge, piece(3, "Ri0x", false)).invocation);  // its last piece never comes
  Received call = receive(bridge, FakeMessage({{"token", TOKEN},
                                               {"call", 3.0},
                                               {"command", std::string("save_pdfs_to_folder")},
                                               {"args", std::string(R"({"files":[]})")},
                                               {"aside", 2.0}}));
  EXPECT_FALSE(call.invocation);
  EXPECT_EQ(call.settled,
            (std::pair<bool, std::string>{false, "invalid args: the arguments of command save_pdfs_to_folder arrived incomplete"}));
  // The call is refused with a text that names the command, and its pieces are dropped with it.
  EXPECT_FALSE(bridge.strings_waiting()) << "nothing of the refused call stays";
}

TEST(Bridge, DropsStringsWhoseCallStoppedComing) {
  Bridge bridge = new_bridge(PendingStringLimits{.idle = std::chrono::seconds(60)});
  ASSERT_FALSE(receive(bridge, piece(4, "JVBE", false)).invocation);
  // Dropping at the current moment keeps the fresh piece. A drop 61 seconds later is past the
  // 60-second idle bound and removes it.
  bridge.drop_idle_strings(PendingStrings::Clock::now());
  EXPECT_TRUE(bridge.strings_waiting());
  bridge.drop_idle_strings(PendingStrings::Clock::now() + std::chrono::seconds(61));
  EXPECT_FALSE(bridge.strings_waiting());
}

// A short command runs on the window's thread: arguments larger than it reads are not even
// converted, only counted (the dispatcher then refuses them for their size).
TEST(Bridge, LeavesTheOversizedArgumentsOfAShortCommandUnconverted) {
  Bridge bridge = new_bridge();
  // The value alone is SHORT_COMMAND_ARGUMENTS_MAX bytes, so with its wrapper the text is over the
  // bound for short commands.
  const std::string large = R"({"hasUnsaved":")" + std::string(SHORT_COMMAND_ARGUMENTS_MAX, 'x') + R"("})";
  FakeMessage message({{"token", TOKEN}, {"call", 1.0}, {"command", std::string("set_unsaved_changes")}, {"args", large}});
  Received received = receive(bridge, message);
  ASSERT_TRUE(received.invocation);
  // The size is still known, taken from length() without converting the text.
  EXPECT_EQ(received.invocation->arguments.size(), large.size());
  EXPECT_EQ(message.conversions, 2) << "the token and the command's name, not the arguments";
  EXPECT_TRUE(received.invocation->arguments.parsed().is_null()) << "nothing to read: the dispatcher refuses it for its size";

  // A long command takes any size: its arguments are read on its own thread.
  const std::string files = R"({"files":[["a.pdf",")" + std::string(SHORT_COMMAND_ARGUMENTS_MAX, 'A') + R"("]]})";
  // The same oversized value sent to a long command is converted and can be read.
  Received long_call = receive(bridge, FakeMessage({{"token", TOKEN}, {"call", 2.0}, {"command", std::string("save_pdfs_to_folder")}, {"args", files}}));
  ASSERT_TRUE(long_call.invocation);
  EXPECT_TRUE(read_pdf_file_list(long_call.invocation->arguments));
}

TEST(Bridge, HandleRejectsANameThatIsNoCommand) {
  fakes::FakeUrlOpener opener;
  PlatformServices services;
  services.url_opener = &opener;
  ApplicationBuilder builder;
  // An application with only a URL opener. The unknown name never reaches it.
  std::unique_ptr<Application> app = builder.build(create_app_config(AssetTable{}), std::move(services));
  Bridge bridge = new_bridge();
  auto responder = std::make_shared<fakes::RecordingResponder>();
  // handle settles an unknown name with the not-found text, whereas dispatch_command alone leaves
  // it unsettled. The name differs from open_external_url by one trailing letter.
  bridge.handle(FakeMessage({{"token", TOKEN}, {"call", 1.0}, {"command", std::string("open_external_urls")}, {"args", std::string("{}")}}),
                PAGE, nullptr, responder, *app);
  EXPECT_EQ(responder->outcome, (std::pair<bool, std::string>{false, command_not_found_text("open_external_urls")}));
}

// The injected script carries this process's secrets and the bounds the shell holds it to.
TEST(Bridge, ItsScriptCarriesTheSecretsTheHandlerAndTheBounds) {
  const std::string script = new_bridge().script();
  // The marker appears with its colon, the separator before a placeholder's index. The command
  // kinds, the short-argument bound and the piece length in the script must match the shell's own
  // constants.
  for (const std::string& part : {"const token = '" + TOKEN + "';", "const marker = '" + MARKER + ":';",
                                  std::string("window.webkit.messageHandlers.tormelbrook;"),
                                  std::string("open_external_url: 'short', set_unsaved_changes: 'short', save_pdfs_to_folder: 'long', "),
                                  "const shortLimit = " + std::to_string(SHORT_COMMAND_ARGUMENTS_MAX) + ";",
                                  "const pieceLength = " + std::to_string(ASIDE_PIECE_LENGTH) + ";"}) {
    EXPECT_NE(script.find(part), std::string::npos) << part;
  }
  // Each call gives a fresh secret of 32 characters.
  EXPECT_NE(Bridge::new_secret(), Bridge::new_secret());
  EXPECT_EQ(Bridge::new_secret().size(), 32u);
}

TEST(NavigationPolicy, KeepsTheWindowOnItsOwnOriginAndOpensOnlyTheMakersLinksOutside) {
  struct Case {
    std::string url;
    bool in_window;
    bool user_gesture;
    NavigationVerdict verdict;
  };
  using enum NavigationVerdict;
  // Loads are allowed only in the window, and only for our own origin, about:blank, about:srcdoc
  // and a blob of our own origin. Other blob and data addresses are refused, and reported as well
  // when they come in the window. An outside address opens only after the user's click and only
  // when the rules allow it, and an added query string is enough to refuse it.
  const std::vector<Case> cases = {
      {PAGE, true, false, load},
      {"tormelbrook://tormelbrook.localhost/assets/worker.js", true, false, load},
      {"blob:tormelbrook://tormelbrook.localhost/5f1c", true, true, load},  // a download
      {"about:blank", true, false, load},
      {"about:srcdoc", true, false, load},
      {PAGE, false, true, refuse},  // no second window, not even of our own
      {"blob:https://www.tormelbrook.example/5f1c", true, true, refuse_and_report},
      {"data:application/pdf;base64,JVBERi0=", true, true, refuse_and_report},
      {"data:application/pdf;base64,JVBERi0=", false, true, refuse},
      {"tormelbrook://tormelbrook.localhost.example/", true, false, refuse},
      {"tormelbrook://other/", true, false, refuse},
      {"file:///etc/passwd", true, true, refuse},
      {"https://www.tormelbrook.example/impressum.html", true, true, open_outside},
      {"https://www.tormelbrook.example/impressum.html", false, true, open_outside},
      {"mailto:kontakt@tormelbrook.example", true, true, open_outside},
      {"https://www.tormelbrook.example/impressum.html", true, false, refuse},  // not the user's click
      {"https://www.tormelbrook.example/impressum.html?x", true, true, refuse},
      {"https://www.example.com/", true, true, refuse},
  };
  for (const Case& c : cases) {
    // The trace names the address and both flags, since several cases share an address.
    SCOPED_TRACE(c.url + (c.in_window ? " in the window" : " in a new window") + (c.user_gesture ? ", clicked" : ""));
    EXPECT_EQ(decide_navigation(c.url, c.in_window, c.user_gesture), c.verdict);
  }
}

// A blob: address passes as a navigation only to become a download; shown in the window it would
// replace our page with WebKit's own viewer.
TEST(NavigationPolicy, TheWindowShowsOnlyItsOwnPages) {
  // Only pages of our own origin, with any query or fragment, may be shown. A blob address that
  // decide_navigation lets through is refused here.
  const std::vector<std::pair<std::string, bool>> cases = {
      {PAGE, true},
      {"tormelbrook://tormelbrook.localhost/index.html?x#y", true},
      {"blob:tormelbrook://tormelbrook.localhost/5f1c", false},
      {"data:application/pdf;base64,JVBERi0=", false},
      {"data:text/html,<p>x</p>", false},
      {"webkit-pdfjs-viewer://pdfjs/web/viewer.html?file=", false},
      {"about:blank", false},
      {"tormelbrook://other/", false},
      {"https://www.tormelbrook.example/impressum.html", false},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(may_show_in_window(url), shown) << url;
}
