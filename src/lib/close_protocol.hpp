#pragma once

#include <atomic>
#include <string_view>

#include "lib/command_outcome.hpp"
#include "lib/platform.hpp"

namespace tormelbrook {

class Application;

// Whether the page last reported unsaved changes. Written by the two commands, read by the
// window-event handler; all on the UI thread, atomic all the same.
extern std::atomic<bool> UNSAVED_CHANGES;

// The one way the shell calls the page.
inline constexpr std::string_view CLOSE_REQUESTED_SCRIPT =
    "window.dispatchEvent(new CustomEvent('tormelbrook-close-requested'));";

// Keeps a window with unsaved changes open on a close request and tells its page.
void on_window_event(WebViewWindow& window, WindowEvent& event, const Application& app);

CommandOutcome set_unsaved_changes(bool has_unsaved);
CommandOutcome confirm_close_window(WebViewWindow& calling_window);

}  // namespace tormelbrook
