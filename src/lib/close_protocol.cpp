#include "lib/close_protocol.hpp"

#include <nlohmann/json.hpp>

#include "lib/application.hpp"

namespace tormelbrook {

void on_window_event(WebViewWindow& window, WindowEvent& event, const Application& app) {
  if (event.kind != WindowEvent::Kind::CloseRequested) return;
  // A page that cannot answer (another page shown, its process hung) would keep the window open
  // for ever: its changes cannot be saved any more, so the close goes ahead.
  if (!app.has_unsaved_changes() || !window.page_can_answer()) return;
  event.prevent_close();
  auto webview_window = app.webview_window(window.label());
  if (!webview_window) return;
  webview_window->evaluate_script(CLOSE_REQUESTED_SCRIPT);  // a failure leaves the window open, untold
}

CommandOutcome set_unsaved_changes(Application& app, bool has_unsaved, std::optional<std::vector<std::string>> open_files) {
  app.set_unsaved_changes(has_unsaved);
  if (open_files) app.set_open_files(std::move(*open_files));
  return CommandOutcome::null();
}

CommandOutcome confirm_close_window(Application& app, WebViewWindow& calling_window) {
  app.set_unsaved_changes(false);  // first, so the queued close passes the handler
  calling_window.request_close();   // a request that cannot be queued is dropped
  return CommandOutcome::null();
}

Expected<std::optional<std::vector<std::string>>> read_open_files(CommandArguments& arguments,
                                                                  std::string_view command) {
  constexpr std::string_view key = "openFiles";
  nlohmann::json& parsed = arguments.parsed();
  if (!parsed.is_object() || !parsed.contains(std::string(key))) return std::optional<std::vector<std::string>>();
  nlohmann::json& list = parsed[std::string(key)];
  if (!list.is_array()) return Failure{argument_failure_text(command, key, wrong_kind_text(list, "a sequence"))};
  std::vector<std::string> names;
  for (nlohmann::json& name : list) {
    if (!name.is_string()) return Failure{argument_failure_text(command, key, wrong_kind_text(name, "a string"))};
    names.push_back(std::move(name.get_ref<std::string&>()));
  }
  return std::optional<std::vector<std::string>>(std::move(names));
}

EndedPage take_ended_page(Application& app) {
  EndedPage ended;
  ended.had_unsaved_changes = app.has_unsaved_changes();
  app.set_unsaved_changes(false);
  ended.open_files = app.take_open_files();
  return ended;
}

std::string page_ended_script(const EndedPage& ended) {
  const nlohmann::json report = {{"hadUnsavedChanges", ended.had_unsaved_changes}, {"openFiles", ended.open_files}};
  // Broken UTF-8 in a name becomes U+FFFD instead of stopping the notice.
  const std::string detail = report.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return "window.tormelbrookPageEnded = " + detail + "; window.dispatchEvent(new CustomEvent('" +
         std::string(PAGE_ENDED_EVENT) + "'));";
}

}  // namespace tormelbrook
