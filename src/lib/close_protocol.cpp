#include "lib/close_protocol.hpp"

#include "lib/application.hpp"

namespace tormelbrook {

std::atomic<bool> UNSAVED_CHANGES{false};

void on_window_event(WebViewWindow& window, WindowEvent& event, const Application& app) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  if (!UNSAVED_CHANGES.load()) return;
  event.prevent_close();
  auto webview_window = app.webview_window(window.label());
  if (!webview_window) return;
  webview_window->evaluate_script(CLOSE_REQUESTED_SCRIPT);  // a failure leaves the window open, untold
}

CommandOutcome set_unsaved_changes(bool has_unsaved) {
  UNSAVED_CHANGES.exchange(has_unsaved);
  return CommandOutcome::null();
}

CommandOutcome confirm_close_window(WebViewWindow& calling_window) {
  UNSAVED_CHANGES.exchange(false);  // first, so the queued close passes the handler
  calling_window.request_close();   // a request that cannot be queued is dropped
  return CommandOutcome::null();
}

}  // namespace tormelbrook
