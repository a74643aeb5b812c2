// The failing release of the update tests only: a program that shows its page (and so confirms
// its start to the program that installed it) and then ends as a crash ends it, at every start.
#include <glib.h>
#include <signal.h>

#include "lib/update/start_confirmation.hpp"

namespace {

const bool dying = [] {
  g_timeout_add(50, [](gpointer) -> gboolean {
    if (tormelbrook::update::page_was_shown()) ::raise(SIGKILL);
    return G_SOURCE_CONTINUE;
  }, nullptr);
  return true;
}();

}  // namespace
