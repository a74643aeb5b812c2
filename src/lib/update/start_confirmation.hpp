#pragma once

#include <chrono>
#include <string_view>

// An update stops a new program that cannot show its window: the program that installs it starts
// the new one with the write end of a pipe, whose number the environment variable below names, and
// the new program writes one byte there once its window shows the page. A new program that ends
// first, or stays silent past the limit, is stopped and the former program put back (a later
// failure is the trial's business, update_trial.hpp).
namespace tormelbrook::update {

inline constexpr std::string_view START_CONFIRMATION_VARIABLE = "TORMELBROOK_UPDATE_START_FD";
// Long enough for a start on a machine under heavy load, short enough that a new program that
// hangs is not waited for all day.
inline constexpr std::chrono::seconds START_CONFIRMATION_LIMIT{120};

// Takes the descriptor named by the process's environment, if any, so that nothing this program
// starts inherits it (the variable is removed, the descriptor closes on exec). Call at the very
// start, before any other thread runs.
void take_start_confirmation();

// Confirms the start once, through the descriptor taken above; later calls do nothing. Called
// whenever the window shows the page, also in a session that no update started.
void confirm_start();

// Whether the window of this session has shown its page.
bool page_was_shown();

}  // namespace tormelbrook::update
