#include "language_setup.hpp"

#include <glib.h>

#include <clocale>
#include <string_view>

#include "startup_environment.hpp"

namespace tormelbrook::linux_host {

void speak_german() {
  set_for_own_start("LANGUAGE", "de", true);
  // gettext passes LANGUAGE over while the messages locale is "C": then the C locale with UTF-8
  // stands in, which every Debian system has. A locale the system lacks leaves all of them "C".
  if (!std::setlocale(LC_ALL, "")) {
    set_for_own_start("LC_ALL", "C.UTF-8", true);
    return;
  }
  const std::string_view messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == "C" || messages == "POSIX") {
    const char* all = g_getenv("LC_ALL");
    set_for_own_start(all && *all ? "LC_ALL" : "LC_MESSAGES", "C.UTF-8", true);
  }
}

}  // namespace tormelbrook::linux_host
