#pragma once

#include <string_view>

#include "lib/command_outcome.hpp"
#include "lib/platform.hpp"

namespace tormelbrook {

class Application;

// The one way the shell calls the page.
inline constexpr std::string_view CLOSE_REQUESTED_SCRIPT =
    "window.dispatchEvent(new CustomEvent('tormelbrook-close-requested'));";

// Keeps a window with unsaved changes open on a close request and tells its page.
void on_window_event(WebViewWindow& window, WindowEvent& event, const Application& app);

// The two commands; both run on the UI thread.
CommandOutcome set_unsaved_changes(Application& app, bool has_unsaved);
CommandOutcome confirm_close_window(Application& app, WebViewWindow& calling_window);

}  // namespace tormelbrook
