/*
 * Tests the close guard. While the page has reported unsaved changes, a close request is held and
 * the page gets a script event, unless the window cannot run scripts or has no web view under its
 * label. confirm_close_window clears the flag and asks the window to close. take_ended_page hands
 * over, once, what a page whose process ended had reported, and releases the guard.
 */
#include <gtest/gtest.h>

#include "lib/close_protocol.hpp"
#include "lib/dispatcher.hpp"
#include "test_support.hpp"

using namespace tormelbrook;

namespace {

// The web-view lookup answers the given window only for that window's label. With a null window,
// every lookup fails.
std::unique_ptr<Application> app_with(std::shared_ptr<fakes::FakeWindow> window) {
  PlatformServices services;
  services.webview_window = [window](const std::string& label) {
    return window && label == window->label() ? window : nullptr;
  };
  return ApplicationBuilder().build(create_app_config(fakes::NO_ASSETS), std::move(services));
}

}  // namespace

TEST(CloseProtocol, GuardsTheCloseOnlyWhileTheFlagIsSet) {
  auto window = std::make_shared<fakes::FakeWindow>("any-label");
  auto app = app_with(window);
  struct Step {
    std::optional<bool> report;  // set_unsaved_changes before the close request
    bool prevented;
  };
  std::size_t expected_events = 0;
  // The steps run in order on one app. No report lets the close pass, and a true report holds each
  // request with one event per request. A false report lets it pass again, and true holds it once
  // more, so there are three events in all.
  for (auto [report, prevented] : std::vector<Step>{{std::nullopt, false},
                                                   {true, true},
                                                   {std::nullopt, true},  // a second request: a second event
                                                   {false, false},
                                                   {true, true}}) {
    if (report) {
      EXPECT_EQ(set_unsaved_changes(*app, *report).text(), "null");
    }
    WindowEvent close{WindowEvent::Kind::CloseRequested};
    on_window_event(*window, close, *app);
    EXPECT_EQ(close.close_prevented, prevented);
    if (prevented) ++expected_events;
    ASSERT_EQ(window->scripts.size(), expected_events);
  }
  for (const auto& script : window->scripts) {
    EXPECT_EQ(script, "window.dispatchEvent(new CustomEvent('tormelbrook-close-requested'));");
    // 69 pins the exact text, so nothing may be appended to the script.
    EXPECT_EQ(script.size(), 69u);
  }

  WindowEvent other{WindowEvent::Kind::Other};
  on_window_event(*window, other, *app);
  EXPECT_FALSE(other.close_prevented);

  // Clears the flag and asks the window to close exactly once.
  EXPECT_EQ(confirm_close_window(*app, *window).text(), "null");
  EXPECT_FALSE(app->has_unsaved_changes());
  EXPECT_EQ(window->close_requests, 1);
  WindowEvent queued{WindowEvent::Kind::CloseRequested};
  on_window_event(*window, queued, *app);
  EXPECT_FALSE(queued.close_prevented) << "the close queued by the confirmation passes";
}

// Another page in the window, or a hung page process, never answers: the guard would keep the
// window open for ever.
TEST(CloseProtocol, APageThatCannotAnswerDoesNotHoldTheClose) {
  auto window = std::make_shared<fakes::FakeWindow>();
  auto app = app_with(window);
  static_cast<void>(set_unsaved_changes(*app, true));
  // The window reports that it cannot run the script, so holding the close would wait for an
  // answer that cannot come.
  window->answers = false;
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  on_window_event(*window, close, *app);
  EXPECT_FALSE(close.close_prevented);
  EXPECT_TRUE(window->scripts.empty());
}

TEST(CloseProtocol, StaysOpenUntoldWithoutAWebViewWindowOfTheLabel) {
  auto app = app_with(nullptr);
  fakes::FakeWindow window("main");
  app->set_unsaved_changes(true);
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  on_window_event(window, close, *app);
  // With no web view under the window's label, the close is held but no script is sent.
  EXPECT_TRUE(close.close_prevented);
  EXPECT_TRUE(window.scripts.empty());
}

TEST(CloseProtocol, ConfirmClosesAlsoWithoutAnEarlierRequest) {
  fakes::FakeWindow window;
  auto app = app_with(nullptr);
  // No request came first and no web view exists, yet the close is still asked for.
  EXPECT_EQ(confirm_close_window(*app, window).text(), "null");
  EXPECT_EQ(window.close_requests, 1);
}

// The page's process ended: what it held is gone, so the close guard no longer holds the window,
// and the reloaded page learns what was lost. The report is taken once.
TEST(CloseProtocol, AnEndedPageClearsTheGuardAndIsToldWhatItHeld) {
  auto window = std::make_shared<fakes::FakeWindow>("main");
  auto app = app_with(window);
  // The names include a quote and a 0xC3 byte followed by a byte that cannot continue it, to test
  // escaping and invalid UTF-8.
  EXPECT_EQ(set_unsaved_changes(*app, true, std::vector<std::string>{"Bericht.pdf", "Anlage \"2\".pdf", "\xC3(kaputt.pdf"}).text(), "null");

  const EndedPage ended = take_ended_page(*app);
  EXPECT_TRUE(ended.had_unsaved_changes);
  EXPECT_EQ(ended.open_files.size(), 3u);
  WindowEvent close{WindowEvent::Kind::CloseRequested};
  on_window_event(*window, close, *app);
  // Taking the report also cleared the flag, so this close passes and the page is not told.
  EXPECT_FALSE(close.close_prevented);
  EXPECT_TRUE(window->scripts.empty());

  EXPECT_EQ(page_ended_script(ended),
            "window.tormelbrookPageEnded = {\"hadUnsavedChanges\":true,\"openFiles\":[\"Bericht.pdf\","
            "\"Anlage \\\"2\\\".pdf\",\"\\ufffd(kaputt.pdf\"]}; "
            "window.dispatchEvent(new CustomEvent('tormelbrook-page-ended'));");

  const EndedPage again = take_ended_page(*app);
  EXPECT_FALSE(again.had_unsaved_changes);
  EXPECT_TRUE(again.open_files.empty());
}
