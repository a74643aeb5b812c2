#include "lib/close_protocol.hpp"

#include "lib/application.hpp"

namespace tormelbrook {

void on_window_event(WebViewWindow& window, WindowEvent& event, const Application& app) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  if (!app.has_unsaved_changes()) return;
  event.prevent_close();
  auto webview_window = app.webview_window(window.label());
  if (!webview_window) return;
  webview_window->evaluate_script(CLOSE_REQUESTED_SCRIPT);  // a failure leaves the window open, untold
}

CommandOutcome set_unsaved_changes(Application& app, bool has_unsaved) {
  app.set_unsaved_changes(has_unsaved);
  return CommandOutcome::null();
}

CommandOutcome confirm_close_window(Application& app, WebViewWindow& calling_window) {
  app.set_unsaved_changes(false);  // first, so the queued close passes the handler
  calling_window.request_close();   // a request that cannot be queued is dropped
  return CommandOutcome::null();
}

}  // namespace tormelbrook
