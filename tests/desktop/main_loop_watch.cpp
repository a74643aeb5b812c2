// The end-to-end builds only: with TORMELBROOK_TEST_STALL_LOG set, the window's main loop notes
// each time it comes back after being away for more than 20 ms, one line
// "<CLOCK_MONOTONIC in ms when it came back> <ms it was away>" in that file. The benchmark of the
// folder save reads the longest stall of the window while files cross.
#include <glib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr guint TICK_MS = 5;

double monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Watch {
  FILE* log;
  double last;
};

gboolean tick(gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const double now = monotonic_ms();
  const double away = now - watch->last - TICK_MS;
  if (away > 20) {
    std::fprintf(watch->log, "%.1f %.1f\n", now, away);
    std::fflush(watch->log);
  }
  watch->last = now;
  return G_SOURCE_CONTINUE;
}

// Started before main, on the default main context that the window's loop runs.
const bool watching = [] {
  const char* path = std::getenv("TORMELBROOK_TEST_STALL_LOG");
  if (!path || !*path) return false;
  FILE* log = std::fopen(path, "a");
  if (!log) return false;
  g_timeout_add_full(G_PRIORITY_HIGH, TICK_MS, tick, new Watch{log, monotonic_ms()}, nullptr);
  return true;
}();

}  // namespace
