#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_arguments.hpp"
#include "lib/command_outcome.hpp"
#include "lib/platform.hpp"

namespace tormelbrook {

class Application;

// The one way the shell calls the page.
inline constexpr std::string_view CLOSE_REQUESTED_SCRIPT =
    "window.dispatchEvent(new CustomEvent('tormelbrook-close-requested'));";

// Keeps a window with unsaved changes open on a close request and tells its page, while the page
// can answer.
void on_window_event(WebViewWindow& window, WindowEvent& event, const Application& app);

// The two commands; both run on the UI thread. `open_files`, when the page sent them, are the
// names of the files it holds open.
CommandOutcome set_unsaved_changes(Application& app, bool has_unsaved,
                                   std::optional<std::vector<std::string>> open_files = std::nullopt);
CommandOutcome confirm_close_window(Application& app, WebViewWindow& calling_window);

// `openFiles` of `set_unsaved_changes`: absent, or an array of strings.
Expected<std::optional<std::vector<std::string>>> read_open_files(CommandArguments& arguments,
                                                                  std::string_view command);

// When the page's process has ended, its work is gone with it: what it last reported, taken from
// the application, whose close guard is cleared (nothing is left unsaved that a question could
// keep).
struct EndedPage {
  bool had_unsaved_changes = false;
  std::vector<std::string> open_files;
};
EndedPage take_ended_page(Application& app);

// The event that tells the reloaded page that its former process ended, and the script that tells
// it. The script also leaves the report in `window.tormelbrookPageEnded`, for a page that starts
// listening only after it ran.
inline constexpr std::string_view PAGE_ENDED_EVENT = "tormelbrook-page-ended";
std::string page_ended_script(const EndedPage& ended);

}  // namespace tormelbrook
