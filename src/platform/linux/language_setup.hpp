#pragma once

namespace tormelbrook::linux_host {

// GTK's dialogs and WebKit's own texts speak German whatever the user's locale, as the page does.
// Call before GTK starts, while no other thread runs; programs this one starts get the user's
// settings back (environment_for_other_programs).
void speak_german();

}  // namespace tormelbrook::linux_host
