#pragma once

#include <glib.h>

#include <string>

namespace tormelbrook::linux_host {

// Sets a variable that GTK, WebKit or fontconfig read when they start in this program (or in its
// web process). An existing value stays unless `replace`. Call before other threads run.
void set_for_own_start(const char* name, const std::string& value, bool replace);

// The environment for other programs this one starts (the opener of links): the variables set
// above hold what they held before, so the user's browser does not inherit our choices.
// Free with g_strfreev.
gchar** environment_for_other_programs();

}  // namespace tormelbrook::linux_host
